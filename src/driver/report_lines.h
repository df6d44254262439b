#pragma once

// How the lines of `korva --check`'s report are laid out: values in one column, names
// in quotes, notes indented under their section.

#include <vector>

#include "text/text.h"

namespace korva {

// A label and its value, the values of the report standing in one column.
Text CountLine(const Text& label, const Text& value);

// `value` in double quotes, its control bytes written out, so that a space at either
// end shows.
Text Quoted(const Text& value);

// Separates the lines of one note; the lines after the first stand indented under it.
// A line of a note that begins with a space is laid out already (a log line with carets
// under it) and is kept as it is; any other is wrapped.
constexpr char kNoteLineBreak = '\n';

// How wide the report's notes are wrapped: an 80-column terminal's line.
constexpr std::size_t kReportColumns = 80;

// The notes as report lines: "  Note: " before each, its further lines beneath, each
// wrapped at kReportColumns where a space outside double quotes allows (a value in
// quotes keeps its spaces, a command keeps its options, and a word too long for a line
// stands alone on one).
void AddNotes(std::vector<Text>& lines, const std::vector<Text>& notes);

}  // namespace korva
