/*
 * Writes the graph with ANSI colour sequences: heading, frame, twelve rows that each pair a
 * morning hour with the one twelve hours later, and the scale. The bars and the shared pieces come
 * from the graph parts, the colours from the slots, and the board name's indent from the plain
 * graph, which must therefore be written first. Widths are counted in bytes, so the sequences use
 * up room although they show nothing.
 */
#include "graph/colour_graph.h"

#include "text/run_failure.h"

namespace korva {
namespace {

constexpr std::int64_t kHourRowBytes = 55;
// No half-row can show more bars than this, whatever its prefixes.
constexpr std::int64_t kWidestBar = kHourRowBytes;

const Text kResetAttributes = Text(1, kEsc) + "[0m";
const Text kBlackBackground = Text(1, kEsc) + "[40m";
const Text kBoldBlinking = Text(1, kEsc) + "[0;1;5m";

Text ColourHourRow(int hour, const std::array<Text, 24>& bars, const ColourSlots& slots) {
  // The bars come last so that the cut to 55 bytes falls on them. Label, padding and border take 8
  // bytes; three colour prefixes of 7 bytes each would leave 55 - 8 - 21 = 26 for bars.
  const Text row = slots.label_colour + HourNumber(hour) + HourWord(hour) + slots.frame_colour +
                   LabelPadding(hour) + kDoubleVertical + slots.bar_colour +
                   bars[static_cast<std::size_t>(hour - 1)];
  return FittedTo(row, kHourRowBytes);
}

// The framed colour row for hour `row` (1 to 12) and hour row + 12. Each half is 55
// bytes, colour prefixes included, so longer (yellow) prefixes leave less room for bars.
Text ColourGraphRow(int row, const std::array<Text, 24>& bars, const ColourSlots& slots) {
  // With prefixes of 7 bytes each, a half shows 34 cells and the row 1 + 34 + 1 + 34 + 8 + 1 = 79,
  // as wide as the frame lines.
  return slots.frame_colour + kDoubleVertical + ColourHourRow(row, bars, slots) + " " +
         ColourHourRow(row + 12, bars, slots) + Text(8, ' ') + slots.frame_colour + kDoubleVertical;
}

}  // namespace

bool NamesAColourCopy(const Text& graph_file_name) {
  return !Contains(graph_file_name, ".") || graph_file_name.size() >= 4;
}

Text ColourFileName(const Text& graph_file_name) {
  if (!Contains(graph_file_name, ".")) {
    return graph_file_name + ".CBS";
  }
  if (!NamesAColourCopy(graph_file_name)) {
    throw RunFailure("the graph file name \"" + graph_file_name + "\" (" +
                     ControlFileLineFilling(&ControlSettings::graph_file_name) +
                     ") is too short to name the colour copy: a name "
                     "holding a \".\" needs at least 4 bytes, as the last 4 give way to \".CBS\"");
  }
  // The last four bytes go wherever the "." stands: GRAPH.TXT gives GRAPH.CBS, but GRAPH.X gives
  // GRA.CBS.
  return LeftPart(graph_file_name, static_cast<std::int64_t>(graph_file_name.size()) - 4) + ".CBS";
}

void WriteColourGraph(const ControlSettings& settings, const ColourSlots& slots,
                      const HourTally& tally, std::int64_t name_indent, const OutputOpener& open) {
  // Bars and name are made before the file is opened, so that a count, glyph or name that is
  // refused leaves no colour file begun.
  const std::array<Text, 24> bars = BarsOfTheDay(tally, settings.bar_glyph, kWidestBar);
  const Text file_name = ColourFileName(settings.graph_file_name);
  const auto file = open(GraphKind::kColour, GraphPath(settings.graph_directory, file_name));

  WriteTextLine(*file, kResetAttributes);
  WriteTextLine(*file, kBlackBackground);
  WriteTextLine(*file, slots.title_colour + kTitleLine);
  WriteTextLine(*file, slots.name_colour + BoardNameLine(settings.board_name, name_indent));
  WriteTextLine(*file, kBoldBlinking);
  WriteTextLine(*file, slots.frame_colour + FrameLine(kTopLeft, kTeeDown, 34, 34, kTopRight));
  for (int row = 1; row <= 12; ++row) {
    WriteTextLine(*file, ColourGraphRow(row, bars, slots));
  }
  WriteTextLine(*file, slots.frame_colour + FrameLine(kBottomLeft, kTeeUp, 34, 34, kBottomRight));
  WriteTextLine(*file, slots.scale_colour + kFirstScaleLine);
  // Carries no colour of its own: the scale colour set on the line before still holds.
  WriteTextLine(*file, kSecondScaleLine);
  // Gives the terminal back its default attributes, or what is shown after the graph would keep
  // the scale's colour.
  WriteTextLine(*file, kResetAttributes);
  file->Close();
}

}  // namespace korva
