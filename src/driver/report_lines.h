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
constexpr char kNoteLineBreak = '\n';

// The notes as report lines: "  Note: " before each, its further lines beneath.
void AddNotes(std::vector<Text>& lines, const std::vector<Text>& notes);

}  // namespace korva
