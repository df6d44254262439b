#pragma once

#include <cstdint>

#include "calllog/hour_tally.h"
#include "graph/graph_parts.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// The framed row that shows hour `row` (1 to 12) on the left and hour row + 12 on the
// right: 79 bytes, each half an 8-byte label and up to 28 bar glyphs.
Text PlainGraphRow(int row, const std::array<Text, 24>& bars);

// Writes the 19-line plain graph to GraphDirectory + "\" + GraphFileName and gives
// NameIndent, which the colour copy reuses. An empty bar glyph or an hour of more than
// 32767 calls fails before the file is opened; a board name of 82 bytes or more fails
// after the title line has been written.
std::int64_t WritePlainGraph(const ControlSettings& settings, const HourTally& tally,
                             const OutputOpener& open);

}  // namespace korva
