#include "graph/web_graph.h"

#include <memory>
#include <vector>

#include "graph/ansi_screen.h"
#include "graph/colour_graph.h"
#include "graph/graph_parts.h"
#include "graph/web_page.h"

namespace korva {
namespace {

const Text kWebEndings[] = {".HTM", ".HTML"};

bool EndsIn(const Text& text, const Text& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

class TextSink final : public ByteSink {
 public:
  explicit TextSink(Text& target) : target_(target) {}
  void Write(const Text& bytes) override { target_ += bytes; }
  void Close() override {}

 private:
  Text& target_;
};

// The settings with every byte that comes from KORVA.CTL and lands in a cell (the board
// name's, the bar glyph) made a plain letter, and a graph file name the colour copy's
// name can always be made of.
ControlSettings WithStandIns(const ControlSettings& settings, char name_byte, char glyph) {
  ControlSettings stand_ins = settings;
  stand_ins.graph_file_name.clear();
  stand_ins.board_name.assign(settings.board_name.size(), name_byte);
  stand_ins.bar_glyph.assign(1, glyph);
  return stand_ins;
}

Text ColourCopyBytes(const ControlSettings& settings, const ColourSlots& slots,
                     const HourTally& tally, std::int64_t name_indent) {
  Text bytes;
  WriteColourGraph(settings, slots, tally, name_indent,
                   [&bytes](GraphKind, const Text&) { return std::make_unique<TextSink>(bytes); });
  return bytes;
}

// The cells of the colour copy as a terminal shows it, read from the bytes the colour
// writer itself writes. A board name or a bar glyph may hold bytes a terminal would
// obey (CR, LF, ESC), which the page shows as the glyphs they are instead; so the copy
// is drawn twice with plain letters standing in for them, and the cells where the two
// differ are theirs: a name cell where the second drawing shows the name's stand-in, a
// bar cell where it shows the glyph's. The name's bytes fill its cells in order.
std::vector<ScreenRow> ColourCopyCells(const ControlSettings& settings, const ColourSlots& slots,
                                       const HourTally& tally, std::int64_t name_indent) {
  constexpr char kSame = 'A';
  constexpr char kName = 'N';
  constexpr char kBar = 'B';
  std::vector<ScreenRow> rows = ScreenRowsOf(
      ColourCopyBytes(WithStandIns(settings, kSame, kSame), slots, tally, name_indent));
  const std::vector<ScreenRow> marked =
      ScreenRowsOf(ColourCopyBytes(WithStandIns(settings, kName, kBar), slots, tally, name_indent));
  std::size_t name_byte = 0;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      const char mark = marked[row][column].glyph;
      if (mark != rows[row][column].glyph) {
        rows[row][column].glyph =
            mark == kName ? settings.board_name.at(name_byte++) : settings.bar_glyph.front();
      }
    }
  }
  return rows;
}

}  // namespace

bool WebCopyWanted(const Text& line_14) {
  const Text upper = UpperCased(line_14);
  return EndsIn(upper, kWebEndings[0]) || EndsIn(upper, kWebEndings[1]);
}

Text WhyNoWebCopy(const Text& line_14) {
  if (line_14.empty() || WebCopyWanted(line_14)) {
    return Text();
  }
  const Text trimmed = line_14.substr(0, line_14.find_last_not_of(' ') + 1);
  if (WebCopyWanted(trimmed)) {
    return "it has spaces after .HTM or .HTML, where the name must end";
  }
  return "it does not end in .HTM or .HTML (in any letter case)";
}

void WriteWebGraph(const ControlSettings& settings, const ColourSlots& slots,
                   const HourTally& tally, std::int64_t name_indent, CalendarDay day,
                   const OutputOpener& open) {
  // The bars are checked as the other writers check them; the page is then made whole
  // in memory, so whatever else fails does before the file is opened.
  BarsOfTheDay(tally, settings.bar_glyph, kScreenColumns);
  const Text page = WebPage(ColourCopyCells(settings, slots, tally, name_indent),
                            settings.board_name, tally, day);
  const auto file =
      open(GraphKind::kWeb, GraphPath(settings.graph_directory, settings.web_file_name));
  file->Write(page);
  file->Close();
}

}  // namespace korva
