#pragma once

// What `korva --check` tells an operator about what a run would write and show: the
// board's folder, each graph file by the path a run uses (with notes on a hidden or odd
// name), the interpreter that shows the plain graph, and the graph itself.

#include <vector>

#include "driver/call_log_report.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// The report's first line, naming the board's folder in full (empty: the host cannot
// name it).
Text CheckTitle(const Text& board_folder);

// The heading of the part on the graph files and their display.
std::vector<Text> OutputHeading();

// The line naming a graph file by `host_path`, the path a run writes, and `replaced`,
// the file it replaces there (another where a link leads); then notes on its name.
std::vector<Text> GraphFileLines(GraphKind kind, const Text& host_path, const Text& replaced,
                                 const ControlSettings& settings);

// The line naming the program that would show the plain graph.
Text InterpreterLine(const Text& interpreter);

// The line saying that no colour copy is written.
Text NoColourCopyLine();

// What stands before the preview of the plain graph.
std::vector<Text> PreviewHeading(ReportDay day);

}  // namespace korva
