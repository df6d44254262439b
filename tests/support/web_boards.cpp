/*
 * Makes the boards that the page tests draw and renders each to bytes in memory. Settings turns a
 * few varying values into complete control settings, and the tally helpers supply the calls;
 * WebBoards gathers the results into one table, with the reference board first. WebPageOf and
 * ColourCopyOf run the real writers on a fresh MemoryDisk and return the file they left, so
 * nothing reaches the real disk. ShownAlikeByATerminal tells a caller for which boards the two
 * copies can be compared.
 */
#include "support/web_boards.h"

#include <array>
#include <memory>

#include "graph/colour_graph.h"
#include "graph/graph_parts.h"
#include "graph/web_graph.h"
#include "settings/colour_slots.h"
#include "support/memory_files.h"

namespace korva::testing {
namespace {

using ColourNames = std::array<const char*, 6>;

// Month, day, year. A fixed day keeps the pages the same whenever the tests are run.
constexpr CalendarDay kChristmasEve{12, 24, 2026};

// The six colours are taken by position: title, name, frame, label, bar, scale. The tables of
// colour names below depend on this order.
ControlSettings Settings(const std::string& board_name, const ColourNames& colours,
                         const std::string& bar_glyph, const std::string& web_file_name) {
  ControlSettings settings;
  settings.graph_file_name = "GRAPH.TXT";
  settings.graph_directory = "graphs";
  settings.log_directory = "logs";
  settings.board_name = board_name;
  settings.colour_option = "Yes";
  settings.bar_glyph = bar_glyph;
  settings.title_colour_name = colours[0];
  settings.name_colour_name = colours[1];
  settings.frame_colour_name = colours[2];
  settings.label_colour_name = colours[3];
  settings.bar_colour_name = colours[4];
  settings.scale_colour_name = colours[5];
  settings.web_file_name = web_file_name;
  return settings;
}

HourTally TallyOf(const std::array<std::uint64_t, 24>& calls) {
  HourTally tally;
  tally.calls = calls;
  return tally;
}

// Every hour a different bar: hour h has h calls, some past a half-row's room.
HourTally Staircase() {
  HourTally tally;
  for (int hour = 1; hour <= 24; ++hour) {
    // The counts run from 7 in hour 1 to 30 in hour 24, so no two hours are equal and a bar drawn
    // for the wrong hour shows.
    tally.calls[static_cast<std::size_t>(hour - 1)] = static_cast<std::uint64_t>(hour) + 6;
  }
  return tally;
}

HourTally Uniform(std::uint64_t calls) {
  HourTally tally;
  tally.calls.fill(calls);
  return tally;
}

const ColourNames kExampleColours = {"YELLOW", "CYAN", "BLUE", "MAGENTA", "GREEN", "CYAN"};
const ColourNames kDefaultColours = {"", "", "", "", "", ""};

void AddEveryColourInEverySlot(std::vector<WebBoard>& boards) {
  const char* const names[] = {"BLACK", "RED",     "GREEN", "YELLOW",
                               "BLUE",  "MAGENTA", "CYAN",  "WHITE"};
  // Line 14 in every letter case, a board each.
  const char* const web_names[] = {"GRAPH.HTM", "graph.html", "Graph.Htm", "gRaPh.HtMl"};
  int board = 0;
  for (const char* colour : names) {
    const ColourNames all = {colour, colour, colour, colour, colour, colour};
    boards.push_back(
        {"all_" + UpperCased(colour),
         Settings("The " + std::string(colour) + " Board", all, "\xB1", web_names[board++ % 4]),
         Staircase(), kChristmasEve});
  }
}

}  // namespace

WebBoard RustyModemBoard() {
  const std::array<std::uint64_t, 24> calls = {6, 8, 3, 5, 3, 5, 5,  14, 13, 31, 8, 6,
                                               7, 4, 3, 8, 5, 6, 17, 40, 29, 15, 4, 0};
  ControlSettings settings = Settings("The Rusty Modem BBS", kExampleColours, "\xDB", "graph.htm");
  // These two replace the names set by Settings with the ones BoardLines has by default, so that
  // this board agrees with the default scratch board.
  settings.graph_file_name = "graph.txt";
  settings.graph_directory = "out";
  return {"rusty_modem", settings, TallyOf(calls), kChristmasEve};
}

std::vector<WebBoard> WebBoards() {
  std::vector<WebBoard> boards = {RustyModemBoard()};
  AddEveryColourInEverySlot(boards);
  // None of these is exactly one of the eight names: two are other words, three have a space or
  // tab at an end, and CYANIDE only starts with one. A lookup that trimmed its input or matched a
  // prefix would show here.
  const ColourNames not_colours = {"PURPLE", " RED", "GREY", "RED ", "BLUE\t", "CYANIDE"};
  const ColourNames yellow_frame = {"", "", "YELLOW", "", "", ""};
  const ColourNames yellow_labels_and_bars = {"", "", "", "YELLOW", "YELLOW", ""};
  const ColourNames yellow_rows = {"", "", "YELLOW", "YELLOW", "YELLOW", ""};
  // Each name must be unique, since write_web_pages uses it as a file name. The long board names
  // lie on both sides of an 80-column row: 79 letters fit, while 40 + 1 + 40 = 81 is one too many.
  const std::vector<WebBoard> others = {
      {"defaults", Settings("Fallback BBS", not_colours, "#", "g.htm"), Staircase(), kChristmasEve},
      {"yellow_frame", Settings("Frame", yellow_frame, "\xDB", "g.htm"), Uniform(100),
       kChristmasEve},
      {"yellow_labels_and_bars", Settings("Labels", yellow_labels_and_bars, "\xDB", "g.htm"),
       Uniform(100), kChristmasEve},
      {"yellow_rows", Settings("Rows", yellow_rows, "\xDB", "g.htm"), Uniform(100), kChristmasEve},
      {"markup_name", Settings("<b>Caf\x82 & \"Bob's\" </b>", kExampleColours, "<", "g.htm"),
       Staircase(), kChristmasEve},
      {"control_bytes",
       Settings("\x01\x02\x03\x07\x08\x09\x0A\x0B\x0C\x0E\x1A\x1B\x1F\x7F BBS", kExampleColours,
                "\x04", "g.htm"),
       Staircase(), kChristmasEve},
      {"obeyed_controls", Settings("\x1B[0;31mRed\r\nBBS\x1B[0m", kExampleColours, "\x1B", "g.htm"),
       Staircase(), kChristmasEve},
      {"name_of_79", Settings(std::string(79, 'w'), kExampleColours, "\xDB", "g.htm"), Staircase(),
       kChristmasEve},
      {"name_of_81",
       Settings(std::string(40, 'x') + "|" + std::string(40, 'y'), kExampleColours, "\xDB",
                "g.htm"),
       Staircase(), kChristmasEve},
      {"largest_count", Settings("Busy BBS", kExampleColours, "\xDB", "g.htm"),
       TallyOf({32767, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27, 32767}),
       kChristmasEve},
      {"empty_day_of_no_year", Settings("", kDefaultColours, "\xDB", "g.htm"), HourTally{},
       CalendarDay{3, 5}},
  };
  boards.insert(boards.end(), others.begin(), others.end());
  return boards;
}

bool ShownAlikeByATerminal(const WebBoard& board) {
  for (const char byte : board.settings.board_name + board.settings.bar_glyph) {
    // Where char is signed, the bar glyph 0xDB would be -37 and pass for a control byte; as an
    // unsigned value it is 219.
    const auto value = static_cast<unsigned char>(byte);
    if (value < 32 || value == 127) {
      return false;
    }
  }
  return true;
}

std::string WebPageOf(const WebBoard& board) {
  MemoryDisk disk;
  WriteWebGraph(board.settings, BuildColourSlots(board.settings), board.tally,
                NameIndentFor(board.settings.board_name), board.day, disk.Opener());
  // Takes the first file on the disk without checking that there is one, so it relies on the
  // writer having made exactly one file through the opener.
  return disk.files.begin()->second;
}

// Works as WebPageOf does, except that the colour copy's writer takes no day, so the board's day
// has no effect on these bytes.
std::string ColourCopyOf(const WebBoard& board) {
  MemoryDisk disk;
  WriteColourGraph(board.settings, BuildColourSlots(board.settings), board.tally,
                   NameIndentFor(board.settings.board_name), disk.Opener());
  return disk.files.begin()->second;
}

}  // namespace korva::testing
