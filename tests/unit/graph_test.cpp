/*
 * Renders the plain and the colour call graph onto an in-memory disk and compares the stored bytes
 * with rows built from small string helpers. Each writer gets settings, an hour tally and an
 * opener; the plain one returns the indent of the board name, and the colour one takes an indent
 * as an argument. One worked tally runs through both layouts, so their bar limits can be compared:
 * 28 stars in the plain rows, 26 in the colour rows. The failure tests also look at whether the
 * disk was opened and what was left on it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "graph/colour_graph.h"
#include "graph/plain_graph.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace korva {
namespace {

using testing::MemoryDisk;

// Frame bytes and colour prefixes by name, so that expected rows read as pictures.
#define V "\xBA"
#define ESC "\x1B"
#define RED ESC "[0;31m"
#define CYAN ESC "[0;36m"
#define BLUE ESC "[0;34m"
#define MAGENTA ESC "[0;35m"
#define GREEN ESC "[0;32m"
// Two bytes longer than the other prefixes (9 against 7), which is what
// YellowPrefixesNarrowTheRows depends on.
#define YELLOW ESC "[0;1;33m"

std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}
std::string Stars(std::size_t n) {
  return std::string(n, '*');
}
std::string Horizontals(std::size_t n) {
  return std::string(n, '\xCD');
}

// Splits at CR LF alone, so a stray CR or LF stays inside its line and shows up in the comparison.
// Bytes after the last CR LF fail the test and are not among the lines returned.
std::vector<std::string> LinesOf(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  EXPECT_EQ(start, file.size()) << "bytes after the last CR LF";
  return lines;
}

// Folder and file name join to c:\bbs\graph.txt, the key under which the tests find the file. The
// colour names are left at their defaults.
ControlSettings Board(const std::string& name = "The Rusty Modem BBS") {
  ControlSettings settings;
  settings.graph_file_name = "graph.txt";
  settings.graph_directory = "c:\\bbs";
  settings.board_name = name;
  settings.bar_glyph = "*";
  return settings;
}

// The index is the hour minus one on a 24-hour clock: calls[14] is 3 P.M. Each half of the day has
// a count of 40, too long for a bar, and a count of 3, which fits.
HourTally WorkedExampleTally() {
  HourTally tally;
  tally.calls[3 - 1] = 3;
  tally.calls[15 - 1] = 40;
  tally.calls[10 - 1] = 40;
  tally.calls[22 - 1] = 3;
  return tally;
}

TEST(PlainGraph, WritesTheNineteenLineLayout) {
  MemoryDisk disk;
  const std::int64_t indent = WritePlainGraph(Board(), WorkedExampleTally(), disk.Opener());
  // The name has 19 bytes: 40 - 19 / 2 = 40 - 9 = 31.
  EXPECT_EQ(indent, 31);
  const std::vector<std::string> lines = LinesOf(disk.files.at("c:\\bbs\\graph.txt"));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], Spaces(30) + "Daily Korva Graph for");
  EXPECT_EQ(lines[1], Spaces(31) + "The Rusty Modem BBS");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3],
            "\xC9" + Horizontals(7) + "\xCB" + Horizontals(35) + "\xCB" + Horizontals(33) + "\xBB");
  // Hour h of the morning stands in lines[3 + h], with hour h + 12 to its right. The widths add up
  // to 1 + 7 + 1 + 28 + 7 + 1 + 33 + 1 = 79. V must stay a literal of its own: written in one
  // literal with the label, \xBA would swallow the digit 1 into its hex escape.
  EXPECT_EQ(lines[4], V "1 A.M. " V + Spaces(28) + "1 P.M. " V + Spaces(33) + V);
  // 40 calls give 28 stars on the right as well, though 33 columns are free there; the other 5 are
  // padding.
  EXPECT_EQ(lines[6],
            V "3 A.M. " V + Stars(3) + Spaces(25) + "3 P.M. " V + Stars(28) + Spaces(5) + V);
  EXPECT_EQ(lines[13], V "10 A.M." V + Stars(28) + "10 P.M." V + Stars(3) + Spaces(30) + V);
  EXPECT_EQ(lines[15], V "12 noon" V + Spaces(28) + "12 mid." V + Spaces(33) + V);
  EXPECT_EQ(lines[16],
            "\xC8" + Horizontals(7) + "\xCA" + Horizontals(35) + "\xCA" + Horizontals(33) + "\xBC");
  // The digits start under the first star of each half: offset 9 on the left, 9 + 28 + 7 + 1 = 45
  // on the right.
  EXPECT_EQ(lines[17], Spaces(9) + "123456789012345678901234567" + Spaces(9) +
                           "123456789012345678901234567890123");
  EXPECT_EQ(lines[18], Spaces(18) + "1" + Spaces(9) + "2" + Spaces(25) + "1" + Spaces(9) + "2" +
                           Spaces(9) + "3");
  for (int row = 4; row <= 16; ++row) {
    EXPECT_EQ(lines[row].size(), 79u) << "line " << row + 1;
  }
}

TEST(PlainGraph, LabelsEveryHour) {
  const char* labels[] = {"1 A.M. " V, "2 A.M. " V, "9 A.M. " V, "10 A.M." V,
                          "11 A.M." V, "12 noon" V, "1 P.M. " V, "9 P.M. " V,
                          "10 P.M." V, "11 P.M." V, "12 mid." V};
  // Both sides of each change in a label's shape: one digit to two, A.M. to noon to P.M., and
  // midnight. Hour 13 is asked for as row 1, hour 24 as row 12.
  const int hours[] = {1, 2, 9, 10, 11, 12, 13, 21, 22, 23, 24};
  std::array<std::string, 24> bars{};
  for (std::size_t i = 0; i < std::size(hours); ++i) {
    const int hour = hours[i];
    const std::string row = PlainGraphRow(hour > 12 ? hour - 12 : hour, bars);
    // 37 is 1 + 7 + 1 + 28, so this also needs PlainGraphRow to pad an empty left bar to its full
    // width.
    const std::size_t at = hour > 12 ? 37 : 1;
    EXPECT_EQ(row.substr(at, 8), labels[i]) << "hour " << hour;
  }
}

TEST(PlainGraph, IndentsTheBoardNameByHalfItsLength) {
  // The indent is 40 less half the length, rounded down: 81 still gives 0, and 82 is the first to
  // go below it. NameIndentFor returns the -1 as it is; refusing it is left to the writer.
  const struct {
    std::size_t length;
    std::int64_t indent;
  } rows[] = {{0, 40}, {1, 40}, {7, 37}, {8, 36}, {20, 30}, {80, 0}, {81, 0}, {82, -1}};
  for (const auto& row : rows) {
    EXPECT_EQ(NameIndentFor(std::string(row.length, 'n')), row.indent);
  }
  MemoryDisk disk;
  WritePlainGraph(Board(""), HourTally{}, disk.Opener());
  EXPECT_EQ(LinesOf(disk.files.begin()->second)[1], Spaces(40));
}

TEST(PlainGraph, FailuresLeaveWhatTheyMust) {
  HourTally too_many;
  too_many.calls[23] = 32768;
  HourTally most;
  most.calls[23] = 32767;
  ControlSettings no_glyph = Board();
  no_glyph.bar_glyph = "";

  MemoryDisk disk;
  EXPECT_THROW(WritePlainGraph(no_glyph, HourTally{}, disk.Opener()), RunFailure);
  EXPECT_THROW(WritePlainGraph(Board(), too_many, disk.Opener()), RunFailure);
  // Must come before the successful write below, which opens the file.
  EXPECT_EQ(disk.opened, 0) << "the file must not be opened";
  EXPECT_NO_THROW(WritePlainGraph(Board(), most, disk.Opener()));

  MemoryDisk late;
  // 82 bytes give an indent of -1, which is refused only after the title line is out, so the file
  // keeps that one line.
  EXPECT_THROW(WritePlainGraph(Board(std::string(82, 'n')), HourTally{}, late.Opener()),
               RunFailure);
  EXPECT_EQ(late.files.at("c:\\bbs\\graph.txt"), Spaces(30) + "Daily Korva Graph for\r\n");
}

// A name with no dot just gets .CBS added. A dot anywhere, even in a folder's name, makes the last
// four bytes go first, whatever they are: GRAPH.TX loses "H.TX" and becomes GRAP.CBS. A dotted
// name of fewer than four bytes is refused.
TEST(ColourFileName, ReplacesTheLastFourBytesOfADottedName) {
  const struct {
    const char* plain;
    const char* colour;
  } rows[] = {
      {"GRAPH", "GRAPH.CBS"}, {"GRAPH.TXT", "GRAPH.CBS"},   {"GRAPH.TX", "GRAP.CBS"},
      {"GRAPH.", "GR.CBS"},   {"BBS.GR.TXT", "BBS.GR.CBS"}, {"SUB.DIR\\GRAPH", "SUB.DIR\\G.CBS"},
      {"AB.C", ".CBS"},       {"graph.txt", "graph.CBS"},   {"", ".CBS"}};
  for (const auto& row : rows) {
    EXPECT_EQ(ColourFileName(row.plain), row.colour) << row.plain;
  }
  EXPECT_THROW(ColourFileName("A.B"), RunFailure);
  EXPECT_THROW(ColourFileName("."), RunFailure);
}

ColourSlots DefaultSlots() {
  return BuildColourSlots(ControlSettings{});
}

TEST(ColourGraph, WritesTheTwentyTwoLineLayout) {
  MemoryDisk disk;
  WriteColourGraph(Board(), DefaultSlots(), WorkedExampleTally(), 31, disk.Opener());
  const std::vector<std::string> lines = LinesOf(disk.files.at("c:\\bbs\\graph.CBS"));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], ESC "[0m");
  EXPECT_EQ(lines[1], ESC "[40m");
  EXPECT_EQ(lines[2], RED + Spaces(30) + "Daily Korva Graph for");
  EXPECT_EQ(lines[3], CYAN + Spaces(31) + "The Rusty Modem BBS");
  // Bold and blinking, in the place of the plain layout's blank line; the 0 that opens the next
  // prefix switches both off again.
  EXPECT_EQ(lines[4], ESC "[0;1;5m");
  EXPECT_EQ(lines[5], BLUE "\xC9" + Horizontals(7) + "\xCB" + Horizontals(34) + "\xCB" +
                          Horizontals(34) + "\xBB");
  EXPECT_EQ(lines[6], BLUE V MAGENTA "1 A.M." BLUE " " V GREEN + Spaces(26) + " " +
                          MAGENTA "1 P.M." BLUE " " V GREEN + Spaces(26) + Spaces(8) + BLUE V);
  EXPECT_EQ(lines[8], BLUE V MAGENTA "3 A.M." BLUE " " V GREEN + Stars(3) + Spaces(23) + " " +
                          MAGENTA "3 P.M." BLUE " " V GREEN + Stars(26) + Spaces(8) + BLUE V);
  // 79 visible columns and 8 prefixes of 7 bytes: 79 + 56 = 135.
  EXPECT_EQ(lines[8].size(), 135u);
  EXPECT_EQ(lines[15], BLUE V MAGENTA "10 A.M." BLUE V GREEN + Stars(26) + " " +
                           MAGENTA "10 P.M." BLUE V GREEN + Stars(3) + Spaces(23) + Spaces(8) +
                           BLUE V);
  EXPECT_EQ(lines[17], BLUE V MAGENTA "12 noon" BLUE V GREEN + Spaces(26) + " " +
                           MAGENTA "12 mid." BLUE V GREEN + Spaces(26) + Spaces(8) + BLUE V);
  EXPECT_EQ(lines[18], BLUE "\xC8" + Horizontals(7) + "\xCA" + Horizontals(34) + "\xCA" +
                           Horizontals(34) + "\xBC");
  EXPECT_EQ(lines[19], CYAN + Spaces(9) + "123456789012345678901234567" + Spaces(9) +
                           "123456789012345678901234567890123");
  // No prefix here: the colour set on the line before is still in force.
  EXPECT_EQ(lines[20], Spaces(18) + "1" + Spaces(9) + "2" + Spaces(25) + "1" + Spaces(9) + "2" +
                           Spaces(9) + "3");
  EXPECT_EQ(lines[21], ESC "[0m");
}

// The columns a line takes on screen: escape sequences take none.
std::size_t VisibleColumns(const std::string& line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1B') {
      // Lands on the closing m, and the loop's own step then passes it.
      i = line.find('m', i);
    } else {
      ++columns;
    }
  }
  return columns;
}

TEST(ColourGraph, YellowPrefixesNarrowTheRows) {
  const struct {
    const char* label;
    const char* frame;
    const char* bar;
    std::size_t bar_room;
    std::size_t columns;
  } rows[] = {
      {"", "", "", 26, 79},
      {"", "YELLOW", "", 24, 75},
      {"YELLOW", "", "", 24, 75},
      {"", "", "YELLOW", 24, 75},
      {"YELLOW", "YELLOW", "", 22, 71},
      {"YELLOW", "YELLOW", "YELLOW", 20, 67},
  };
  HourTally full;
  // More calls than any bar can show, so that the stars fill the whole bar room and make it
  // measurable.
  full.calls.fill(100);
  for (const auto& row : rows) {
    ControlSettings settings = Board();
    settings.label_colour_name = row.label;
    settings.frame_colour_name = row.frame;
    settings.bar_colour_name = row.bar;
    // Yellow in every row of the table, to show that these three colours do not narrow the graph
    // rows.
    settings.title_colour_name = settings.name_colour_name = settings.scale_colour_name = "YELLOW";
    MemoryDisk disk;
    WriteColourGraph(settings, BuildColourSlots(settings), full, 31, disk.Opener());
    const std::vector<std::string> lines = LinesOf(disk.files.begin()->second);
    const std::string& graph_row = lines[6];
    // Both bars lose the same room, so the row shrinks by twice that: 24 stars for 26 gives 79 - 2
    // * 2 = 75.
    EXPECT_EQ(VisibleColumns(graph_row), row.columns);
    EXPECT_EQ(VisibleColumns(lines[5]), 79u) << "the frame keeps its width";
    const std::string bar_start = V + BuildColourSlots(settings).bar_colour;
    EXPECT_NE(graph_row.find(bar_start + Stars(row.bar_room) + " "), std::string::npos);
    // The search above can be met by the left bar alone; this one holds the right bar to the limit
    // too.
    EXPECT_EQ(graph_row.find(Stars(row.bar_room + 1)), std::string::npos);
  }
}

TEST(ColourGraph, ADottedShortNameFailsBeforeTheFileIsOpened) {
  ControlSettings settings = Board();
  settings.graph_file_name = "A.B";
  MemoryDisk disk;
  EXPECT_THROW(WriteColourGraph(settings, DefaultSlots(), HourTally{}, 40, disk.Opener()),
               RunFailure);
  EXPECT_EQ(disk.opened, 0);
}

}  // namespace
}  // namespace korva
