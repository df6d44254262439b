/*
 * Lays out the plain graph as framed rows, hours 1 to 12 on the left and 13 to 24 on the right.
 * WritePlainGraph gets the bars before it opens the file, then writes the lines from top to
 * bottom.
 */
#include "graph/plain_graph.h"

namespace korva {
namespace {

constexpr std::int64_t kBarRoom = 28;
// The 8-byte label and kBarRoom glyphs.
constexpr std::int64_t kHourRowWidth = 36;

Text PlainHourRow(int hour, const std::array<Text, 24>& bars) {
  const Text label = HourNumber(hour) + HourWord(hour) + LabelPadding(hour) + kDoubleVertical;
  // A short bar is padded, so the right half starts at the same column in every row.
  return FittedTo(label + bars[static_cast<std::size_t>(hour - 1)], kHourRowWidth);
}

}  // namespace

Text PlainGraphRow(int row, const std::array<Text, 24>& bars) {
  return kDoubleVertical + PlainHourRow(row, bars) + PlainHourRow(row + 12, bars) + Text(5, ' ') +
         kDoubleVertical;
}

std::int64_t WritePlainGraph(const ControlSettings& settings, const HourTally& tally,
                             const OutputOpener& open) {
  const std::array<Text, 24> bars = BarsOfTheDay(tally, settings.bar_glyph, kBarRoom);
  const auto file =
      open(GraphKind::kPlain, GraphPath(settings.graph_directory, settings.graph_file_name));
  const std::int64_t name_indent = NameIndentFor(settings.board_name);

  WriteTextLine(*file, kTitleLine);
  WriteTextLine(*file, BoardNameLine(settings.board_name, name_indent));
  WriteTextLine(*file, "");
  // 35 is 28 bar cells and the right label's 7 bytes, 33 is 28 and the 5 spaces: the tees meet the
  // rows' verticals.
  WriteTextLine(*file, FrameLine(kTopLeft, kTeeDown, 35, 33, kTopRight));
  for (int row = 1; row <= 12; ++row) {
    WriteTextLine(*file, PlainGraphRow(row, bars));
  }
  WriteTextLine(*file, FrameLine(kBottomLeft, kTeeUp, 35, 33, kBottomRight));
  WriteTextLine(*file, kFirstScaleLine);
  WriteTextLine(*file, kSecondScaleLine);
  file->Close();
  return name_indent;
}

}  // namespace korva
