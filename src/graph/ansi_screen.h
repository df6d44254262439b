#pragma once

// What an 80-column ANSI terminal with the DOS palette shows of the bytes written to
// it: the character cells, each with its foreground colour, row by row.

#include <cstdint>
#include <vector>

#include "text/text.h"

namespace korva {

constexpr std::int64_t kScreenColumns = 80;

// A foreground colour of the 16 of the DOS palette: 0 to 7 in ANSI order (black, red,
// green, brown, blue, magenta, cyan, light grey), 8 to 15 their bright forms, which
// bold gives (brown's is yellow).
using ScreenColour = int;

constexpr ScreenColour kLightGrey = 7;

struct ScreenCell {
  char glyph;  // the code-page-437 byte
  ScreenColour colour;
};

using ScreenRow = std::vector<ScreenCell>;

// The rows a terminal shows for `bytes` written from its top left corner, one row for
// each LF and one more where a line runs past column 80. SGR sequences (ESC "[", the
// parameters 0, 1, 5, 30 to 37 and 40 to 47, "m") set the colour and take no cell; CR
// goes back to column 0 and LF down a row; every other byte is a cell. A row that is
// full goes on in the next row only when a further cell comes, as on a VT100, so a line
// of exactly 80 columns and its CR LF take one row.
std::vector<ScreenRow> ScreenRowsOf(const Text& bytes);

}  // namespace korva
