#pragma once

#include "graph/graph_parts.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// One whole run, from the banner to the display of the graph; gives the exit status:
// 0 after a normal end, 1 after the error trap.
int RunKorva();

// The text indented to stand centred on an 80-column line: 40 minus half its length
// spaces, halves to even. A text of 82 bytes or more is a RunFailure.
Text CentredText(const Text& text);

// Prints the centred text and a line end, or fails before printing anything.
void CentreLine(const Text& text);

// "Creating GRAPH.TXT in C:\BOARD": names stripped of spaces and upper-cased for this
// line only.
Text ProgressText(const ControlSettings& settings);

// The progress text, which must fit one screen line: more than 81 bytes is a
// RunFailure that names them.
Text CheckedProgressText(const ControlSettings& settings);

// The command that shows the plain graph; longer than 124 bytes is a RunFailure.
Text CheckedDisplayCommand(const ControlSettings& settings);

// Whether the colour option (line 6) asks for the colour copy: it holds a "y" or "Y".
bool ColourCopyWanted(const ControlSettings& settings);

// The looks a run takes before it opens each input and output, so that what is
// missing fails with a reason that names it and the line of KORVA.CTL behind it.
// What the looks miss, the opening itself still refuses.
void RequireControlFile();
void RequireCallLog(const ControlSettings& settings);
void RequireGraphDirectory(const ControlSettings& settings);

// `open`, preceded by the look at the graph directory. `settings` must outlive it.
OutputOpener GraphOpener(const ControlSettings& settings, OutputOpener open);

}  // namespace korva
