#pragma once

#include <cstdint>

#include "calllog/hour_tally.h"
#include "graph/graph_parts.h"
#include "settings/colour_slots.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// The colour copy's name: ".CBS" in place of the name's last four bytes when it holds
// a ".", else ".CBS" appended. A dotted name of fewer than four bytes is a RunFailure.
Text ColourFileName(const Text& graph_file_name);

// Whether ColourFileName can make a name of `graph_file_name`.
bool NamesAColourCopy(const Text& graph_file_name);

// Writes the 22-line colour graph beside the plain one, indenting the board name by
// `name_indent` as the plain graph did.
void WriteColourGraph(const ControlSettings& settings, const ColourSlots& slots,
                      const HourTally& tally, std::int64_t name_indent, const OutputOpener& open);

}  // namespace korva
