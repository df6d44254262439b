#pragma once

// What the plain graph and its colour copy have in common: the code-page-437 frame
// bytes, the hour labels, the bars, the title and the scale.

#include <array>
#include <cstdint>

#include "calllog/hour_tally.h"
#include "text/text.h"

namespace korva {

constexpr char kDoubleVertical = '\xBA';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kTeeDown = '\xCB';
constexpr char kTeeUp = '\xCA';
constexpr char kEsc = '\x1B';

// GraphDirectory, one backslash, the file name: nothing trimmed or added.
Text GraphPath(const Text& graph_directory, const Text& file_name);

// The bar of every hour, checked before any file is opened: an empty bar glyph, or a
// count above 32767 (the largest count a bar is built for), is a RunFailure. Each bar
// is cut to `room` glyphs, as many as any row can show.
std::array<Text, 24> BarsOfTheDay(const HourTally& tally, const Text& bar_glyph, std::int64_t room);

// The hour's number and word: "3" and " A.M.", "12" and " noon", "12" and " mid.".
Text HourNumber(int hour);
Text HourWord(int hour);
// The space that makes one-digit labels as wide as two-digit ones.
Text LabelPadding(int hour);

// `text` padded with spaces, then cut to `width` bytes.
Text FittedTo(const Text& text, std::int64_t width);

// The frame line: corner, 7 horizontals, tee, `middle` horizontals, tee, `right`
// horizontals, corner.
Text FrameLine(char left_corner, char tee, std::int64_t middle, std::int64_t right,
               char right_corner);

// 40 minus half the board name's length, the remainder dropped; negative for a name of
// 82 bytes or more.
std::int64_t NameIndentFor(const Text& board_name);

// The board name indented by `name_indent`; a negative indent (a name of 82 bytes or
// more) is a RunFailure that names the name's length.
Text BoardNameLine(const Text& board_name, std::int64_t name_indent);

extern const Text kTitleLine;
extern const Text kFirstScaleLine;
extern const Text kSecondScaleLine;

}  // namespace korva
