/*
 * Supplies the text pieces from which graphs are put together: paths, bars, hour labels, frame
 * lines, scale and the centred board name. Hours run from 1 to 24 throughout, with 12 as noon and
 * 24 as midnight. Settings that cannot be drawn end in a RunFailure naming their line of the
 * control file.
 */
#include "graph/graph_parts.h"

#include <algorithm>

#include "settings/control_file.h"
#include "text/run_failure.h"

namespace korva {
namespace {

constexpr std::uint64_t kLargestCount = 32767;

}  // namespace

const Text kTitleLine = Text(30, ' ') + "Daily Korva Graph for";
// The nine blanks pass over the left border, the seven label cells and the border before the bars,
// so that the first digit stands under the first bar cell.
const Text kFirstScaleLine = Text(9, ' ') + "123456789012345678901234567" + Text(9, ' ') +
                             "123456789012345678901234567890123";
// Each tens digit stands under the 0 of its ten in the line above.
const Text kSecondScaleLine = Text(18, ' ') + "1" + Text(9, ' ') + "2" + Text(25, ' ') + "1" +
                              Text(9, ' ') + "2" + Text(9, ' ') + "3";

Text GraphPath(const Text& graph_directory, const Text& file_name) {
  return graph_directory + "\\" + file_name;
}

std::array<Text, 24> BarsOfTheDay(const HourTally& tally, const Text& bar_glyph,
                                  std::int64_t room) {
  std::array<Text, 24> bars;
  for (int hour = 1; hour <= 24; ++hour) {
    const std::uint64_t count = tally.Calls(hour);
    // Tested on the full count, before the bar is cut to its room: 32767 calls still pass, 32768
    // do not.
    if (count > kLargestCount) {
      throw RunFailure("hour " + NumberText(static_cast<std::uint64_t>(hour)) + " (" +
                       HourNumber(hour) + HourWord(hour) + ") of today has " + NumberText(count) +
                       " answered calls in the call log, more than the " +
                       NumberText(kLargestCount) + " a bar can count");
    }
    // Refused even on a day without calls, when no bar would need the glyph.
    if (bar_glyph.empty()) {
      throw RunFailure("the bar character (" + ControlFileLineFilling(&ControlSettings::bar_glyph) +
                       ") is empty");
    }
    // Hour 1 is at index 0. With room for 26, a count of 40 gives 26 glyphs and a count of 0 an
    // empty bar.
    bars[static_cast<std::size_t>(hour - 1)] =
        RepeatText(bar_glyph, std::min(static_cast<std::int64_t>(count), room));
  }
  return bars;
}

Text HourNumber(int hour) {
  return NumberText(static_cast<std::uint64_t>(hour > 12 ? hour - 12 : hour));
}

// Each word has five bytes, so a label's width varies only with its number, which LabelPadding
// evens out: "9 A.M. " and "10 A.M." both take 7.
Text HourWord(int hour) {
  if (hour == 12) {
    return " noon";
  }
  if (hour == 24) {
    return " mid.";
  }
  return hour < 12 ? " A.M." : " P.M.";
}

Text LabelPadding(int hour) {
  return HourNumber(hour).size() == 1 ? " " : "";
}

Text FittedTo(const Text& text, std::int64_t width) {
  // The 80 blanks are enough to fill any width up to 80, even for an empty text; a longer text
  // loses its end.
  return LeftPart(text + Text(80, ' '), width);
}

Text FrameLine(char left_corner, char tee, std::int64_t middle, std::int64_t right,
               char right_corner) {
  const Text horizontal(1, kDoubleHorizontal);
  // The 7 spans an hour label. With 34 and 34 the line is 7 + 34 + 34 and four corners and tees,
  // 79 bytes.
  return Text(1, left_corner) + RepeatText(horizontal, 7) + tee + RepeatText(horizontal, middle) +
         tee + RepeatText(horizontal, right) + right_corner;
}

std::int64_t NameIndentFor(const Text& board_name) {
  // Cast before subtracting, so that a long name gives a negative indent, which BoardNameLine
  // refuses: 81 bytes give 40 - 40 = 0, 82 give -1.
  return 40 - static_cast<std::int64_t>(board_name.size() / 2);
}

Text BoardNameLine(const Text& board_name, std::int64_t name_indent) {
  if (name_indent < 0) {
    throw RunFailure("the board name (" + ControlFileLineFilling(&ControlSettings::board_name) +
                     ") is " + NumberText(board_name.size()) +
                     " bytes, more than the 81 a graph line holds");
  }
  return RepeatText(" ", name_indent) + board_name;
}

}  // namespace korva
