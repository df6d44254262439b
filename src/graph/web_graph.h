#pragma once

#include <cstdint>

#include "calllog/hour_tally.h"
#include "settings/colour_slots.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

// Whether line 14 of KORVA.CTL names a web copy: it ends in ".HTM" or ".HTML", in any
// letter case. An empty line, or any other, asks for none: a board may keep notes there.
bool WebCopyWanted(const Text& line_14);

// Why a line 14 that is not empty names no web copy, to be told after its value
// ("it does not end in .HTM or .HTML"); empty where it names one, or is empty.
Text WhyNoWebCopy(const Text& line_14);

// Writes the web copy, GraphDirectory + "\" + line 14: one page that shows every cell of
// the colour copy as an 80-column ANSI terminal shows it (whether or not line 6 asks
// for that copy), the hours' counts as a table, the board's name and `day`. What fails
// fails before the file is opened: an empty bar glyph, an hour of more than 32767
// calls, a negative `name_indent` (a board name of 82 bytes or more) or a day no year
// has.
void WriteWebGraph(const ControlSettings& settings, const ColourSlots& slots,
                   const HourTally& tally, std::int64_t name_indent, CalendarDay day,
                   const OutputOpener& open);

}  // namespace korva
