// The plain, colour and web graph writers over any settings, tallies and days. Each
// either fails where it promises to (an empty bar glyph or a count above 32767 before
// any file is opened; a board name of 82 bytes or more after the plain title line, and
// before the web copy is opened; a dotted name too short for ".CBS" before the colour
// file is opened; a day no year has before the web copy is opened), or writes exactly
// its lines: 19 plain lines of the promised lengths, 22 colour lines whose lengths follow
// from the colour prefixes, each bar cut to the room its half-row has; and a page whose
// <pre> holds every cell of the colour copy as a terminal shows it, and whose markup no
// byte of the board's settings reaches.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "graph/colour_graph.h"
#include "graph/plain_graph.h"
#include "graph/web_graph.h"
#include "settings/colour_slots.h"
#include "support/ansi_terminal.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace {

using korva::ColourSlots;
using korva::ControlSettings;
using korva::HourTally;

const char* const kColourNames[] = {"BLACK", "RED",     "GREEN", "YELLOW",
                                    "BLUE",  "MAGENTA", "CYAN",  "WHITE"};
constexpr char kVertical = '\xBA';

std::string ColourName(korva::fuzz::Choices& choices) {
  const std::uint8_t pick = choices.Byte();
  return pick < 128 ? kColourNames[pick % 8] : korva::UpperCased(choices.Bytes(8));
}

std::uint64_t Count(korva::fuzz::Choices& choices) {
  const std::uint8_t pick = choices.Byte();
  if (pick < 192) {
    return pick % 64;
  }
  if (pick < 254) {
    return 32700 + choices.TwoBytes() % 100;  // around the largest count a bar takes
  }
  return std::uint64_t{choices.TwoBytes()} << 32;
}

// Splits `file` into lines of the given lengths, each followed by CR LF, and nothing
// after the last; the lines themselves may hold CR LF (a board name can).
std::vector<std::string> LinesOfLengths(const std::string& file,
                                        const std::vector<std::size_t>& lengths) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (const std::size_t length : lengths) {
    KORVA_FUZZ_CHECK(at + length + 2 <= file.size());
    KORVA_FUZZ_CHECK(file.compare(at + length, 2, "\r\n") == 0);
    lines.push_back(file.substr(at, length));
    at += length + 2;
  }
  KORVA_FUZZ_CHECK(at == file.size());
  return lines;
}

std::string Bar(const std::string& glyph, std::uint64_t count, std::size_t room) {
  const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
  return std::string(shown, glyph[0]) + std::string(room - shown, ' ');
}

void CheckPlainGraph(const std::string& file, const ControlSettings& settings,
                     const HourTally& tally, std::int64_t indent) {
  const std::size_t name_line = static_cast<std::size_t>(indent) + settings.board_name.size();
  std::vector<std::size_t> lengths = {51, name_line, 0};
  lengths.insert(lengths.end(), 14, 79);
  lengths.insert(lengths.end(), {78, 75});
  const std::vector<std::string> lines = LinesOfLengths(file, lengths);
  for (int row = 1; row <= 12; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row + 3)];
    for (const std::size_t frame_column : {0, 8, 44, 78}) {
      KORVA_FUZZ_CHECK(line[frame_column] == kVertical);
    }
    KORVA_FUZZ_CHECK(line.substr(9, 28) == Bar(settings.bar_glyph, tally.Calls(row), 28));
    KORVA_FUZZ_CHECK(line.substr(45, 28) == Bar(settings.bar_glyph, tally.Calls(row + 12), 28));
    KORVA_FUZZ_CHECK(line.substr(73, 5) == "     ");
  }
}

void CheckColourGraph(const std::string& file, const ControlSettings& settings,
                      const ColourSlots& slots, const HourTally& tally, std::int64_t indent) {
  const std::size_t frame = slots.frame_colour.size();
  const std::size_t label = slots.label_colour.size();
  const std::size_t bar = slots.bar_colour.size();
  const std::size_t name_line =
      slots.name_colour.size() + static_cast<std::size_t>(indent) + settings.board_name.size();
  std::vector<std::size_t> lengths = {4,         5, slots.title_colour.size() + 51,
                                      name_line, 8, frame + 79};
  lengths.insert(lengths.end(), 12, 2 * frame + 121);
  lengths.insert(lengths.end(), {frame + 79, slots.scale_colour.size() + 78, 75, 4});
  const std::vector<std::string> lines = LinesOfLengths(file, lengths);

  // Each half-row: label prefix, 7 label bytes with the frame prefix among them, the
  // label's closing bar, the bar prefix, then the bar and spaces up to 55 bytes.
  const std::size_t room = 55 - 8 - label - frame - bar;
  for (int row = 1; row <= 12; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row + 5)];
    KORVA_FUZZ_CHECK(line.compare(0, frame, slots.frame_colour) == 0);
    KORVA_FUZZ_CHECK(line.compare(line.size() - frame - 1, frame, slots.frame_colour) == 0);
    KORVA_FUZZ_CHECK(line[frame] == kVertical && line.back() == kVertical);
    const std::size_t left = frame + 1;
    const std::size_t right = left + 55 + 1;
    for (const std::size_t half : {left, right}) {
      KORVA_FUZZ_CHECK(line.compare(half, label, slots.label_colour) == 0);
      KORVA_FUZZ_CHECK(line[half + label + frame + 7] == kVertical);
      KORVA_FUZZ_CHECK(line.compare(half + label + frame + 8, bar, slots.bar_colour) == 0);
    }
    const std::size_t bars = label + frame + bar + 8;
    KORVA_FUZZ_CHECK(line.substr(left + bars, room) ==
                     Bar(settings.bar_glyph, tally.Calls(row), room));
    KORVA_FUZZ_CHECK(line.substr(right + bars, room) ==
                     Bar(settings.bar_glyph, tally.Calls(row + 12), room));
    KORVA_FUZZ_CHECK(line[left + 55] == ' ' && line.substr(right + 55, 8) == "        ");
  }
}

// Any day, and some that no year has; an input that has run out gives 1 January.
korva::CalendarDay Day(korva::fuzz::Choices& choices) {
  const int month = (choices.Byte() + 1) % 14;
  const int day = (choices.Byte() + 1) % 33;
  return {month, day, choices.TwoBytes() % 3000};
}

bool RealDay(korva::CalendarDay day) {
  return day.month >= 1 && day.month <= 12 && day.day >= 1 && day.day <= 31;
}

std::string Between(const std::string& page, const std::string& start, const std::string& end) {
  const std::size_t from = page.find(start);
  KORVA_FUZZ_CHECK(from != std::string::npos);
  const std::size_t to = page.find(end, from + start.size());
  KORVA_FUZZ_CHECK(to != std::string::npos);
  return page.substr(from + start.size(), to - from - start.size());
}

// The page's cells are the colour copy's as a terminal shows them, each byte its glyph
// in its colour's class; a terminal would obey an ESC "[" or a CR LF in the board name,
// which the page shows as glyphs, so such a name leaves only the rows' count to check.
void CheckWebPage(const std::string& page, const std::string& colour_copy,
                  const ControlSettings& settings) {
  for (const char byte : page) {
    KORVA_FUZZ_CHECK(static_cast<unsigned char>(byte) >= 32 || byte == '\n');
  }
  for (const char* element : {"title", "h1"}) {
    const std::string text =
        Between(page, std::string("<") + element + ">", std::string("</") + element + ">");
    KORVA_FUZZ_CHECK(text.find_first_of("<>") == std::string::npos);
  }
  const korva::testing::PreformattedText pre = korva::testing::PreformattedRows(page);
  KORVA_FUZZ_CHECK(pre.readable);
  const std::string& name = settings.board_name;
  const bool obeyed =
      name.find("\x1B[") != std::string::npos || name.find("\r\n") != std::string::npos;
  const std::size_t name_rows = name.size() == 81 ? 2 : 1;
  KORVA_FUZZ_CHECK(pre.rows.size() == 21 + name_rows);
  if (obeyed) {
    return;
  }
  const std::vector<korva::testing::TerminalRow> shown = korva::testing::TerminalRows(colour_copy);
  const std::map<std::string, std::string> colours = korva::testing::ClassColours(page);
  KORVA_FUZZ_CHECK(shown.size() == pre.rows.size());
  for (std::size_t row = 0; row < shown.size(); ++row) {
    KORVA_FUZZ_CHECK(shown[row].size() == pre.rows[row].size());
    for (std::size_t column = 0; column < shown[row].size(); ++column) {
      const korva::testing::TerminalCell& cell = shown[row][column];
      const korva::testing::PageCell& drawn = pre.rows[row][column];
      KORVA_FUZZ_CHECK(drawn.character == korva::testing::GlyphOf(cell.byte));
      KORVA_FUZZ_CHECK(colours.at(drawn.class_name) == korva::testing::kDosColours.at(cell.colour));
    }
  }
}

// The web copy fails exactly for a day no year has, once the plain graph is written;
// its page is checked against a colour copy whose file name cannot fail.
void CheckWebCopy(const ControlSettings& settings, const ColourSlots& slots, const HourTally& tally,
                  std::int64_t indent, korva::CalendarDay day) {
  korva::testing::MemoryDisk disk;
  try {
    korva::WriteWebGraph(settings, slots, tally, indent, day, disk.Opener());
  } catch (const korva::RunFailure&) {
    KORVA_FUZZ_CHECK(!RealDay(day) && disk.opened == 0);
    return;
  }
  KORVA_FUZZ_CHECK(RealDay(day) && disk.opened == 1);
  ControlSettings colour_settings = settings;
  colour_settings.graph_file_name = "G";
  korva::testing::MemoryDisk colour_disk;
  korva::WriteColourGraph(colour_settings, slots, tally, indent, colour_disk.Opener());
  CheckWebPage(disk.files.at(settings.graph_directory + "\\GRAPH.HTM"),
               colour_disk.files.begin()->second, settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva::fuzz::Choices choices(data, size);
  ControlSettings settings;
  settings.graph_file_name = choices.Bytes(12);
  settings.graph_directory = choices.Bytes(8);
  settings.board_name = choices.Bytes(100);
  settings.bar_glyph = choices.Bytes(1);
  settings.title_colour_name = ColourName(choices);
  settings.name_colour_name = ColourName(choices);
  settings.frame_colour_name = ColourName(choices);
  settings.label_colour_name = ColourName(choices);
  settings.bar_colour_name = ColourName(choices);
  settings.scale_colour_name = ColourName(choices);
  HourTally tally;
  bool countable = true;
  for (std::uint64_t& calls : tally.calls) {
    calls = Count(choices);
    countable = countable && calls <= 32767;
  }
  const korva::CalendarDay day = Day(choices);
  settings.web_file_name = "GRAPH.HTM";
  const ColourSlots slots = korva::BuildColourSlots(settings);
  const bool drawable = countable && !settings.bar_glyph.empty();
  const bool name_fits = settings.board_name.size() < 82;
  const std::string plain_path = settings.graph_directory + "\\" + settings.graph_file_name;

  korva::testing::MemoryDisk disk;
  std::int64_t indent = 0;
  try {
    indent = korva::WritePlainGraph(settings, tally, disk.Opener());
  } catch (const korva::RunFailure&) {
    KORVA_FUZZ_CHECK(!drawable || !name_fits);
    if (!drawable) {
      KORVA_FUZZ_CHECK(disk.opened == 0);
    } else {
      KORVA_FUZZ_CHECK(disk.files.at(plain_path) ==
                       std::string(30, ' ') + "Daily Korva Graph for\r\n");
    }
    return 0;
  }
  KORVA_FUZZ_CHECK(drawable && name_fits);
  KORVA_FUZZ_CHECK(indent == 40 - static_cast<std::int64_t>(settings.board_name.size() / 2));
  CheckPlainGraph(disk.files.at(plain_path), settings, tally, indent);
  CheckWebCopy(settings, slots, tally, indent, day);

  const bool dotted = settings.graph_file_name.find('.') != std::string::npos;
  const bool cuttable = !dotted || settings.graph_file_name.size() >= 4;
  const std::string colour_name =
      (dotted ? settings.graph_file_name.substr(0, settings.graph_file_name.size() - 4)
              : settings.graph_file_name) +
      ".CBS";
  try {
    korva::WriteColourGraph(settings, slots, tally, indent, disk.Opener());
  } catch (const korva::RunFailure&) {
    KORVA_FUZZ_CHECK(!cuttable && disk.opened == 1);
    return 0;
  }
  KORVA_FUZZ_CHECK(cuttable && disk.opened == 2);
  CheckColourGraph(disk.files.at(settings.graph_directory + "\\" + colour_name), settings, slots,
                   tally, indent);
  return 0;
}
