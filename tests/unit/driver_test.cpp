/*
 * Checks the driver's plain text functions by exact output, with no file or host involved. Each
 * test is on its own: tables pair an input with the expected text, and a streamed label tells
 * which row failed. The two tests that need a graph file and directory get their settings from one
 * small helper. Limits are tested on both sides, at the last length accepted and the first refused
 * with RunFailure.
 */
#include <gtest/gtest.h>

#include "driver/centre_line.h"
#include "driver/report_lines.h"
#include "driver/run_phases.h"
#include "driver/unattended_report.h"
#include "text/run_failure.h"

namespace korva {
namespace {

// An exact half goes to the even number: length 1 gives 40 - 0 = 40, but length 3 gives 40 - 2 =
// 38.
TEST(CentredText, IndentsByFortyMinusHalfTheLengthHalvesToEven) {
  const struct {
    std::size_t length;
    std::size_t indent;
  } rows[] = {{0, 40},  {1, 40},  {2, 39}, {3, 38}, {11, 34}, {19, 30}, {38, 21}, {43, 18},
              {49, 16}, {50, 15}, {77, 2}, {78, 1}, {79, 0},  {80, 0},  {81, 0}};
  for (const auto& row : rows) {
    const std::string text(row.length, 'x');
    EXPECT_EQ(CentredText(text), std::string(row.indent, ' ') + text) << "length " << row.length;
  }
}

// At 82 the formula would give 40 - 41 = -1, an indent that cannot exist.
TEST(CentredText, RefusesTextsOf82BytesOrMore) {
  EXPECT_THROW(CentredText(std::string(82, 'x')), RunFailure);
  EXPECT_THROW(CentredText(std::string(83, 'x')), RunFailure);
}

ControlSettings Named(const std::string& file, const std::string& directory) {
  ControlSettings settings;
  settings.graph_file_name = file;
  settings.graph_directory = directory;
  return settings;
}

TEST(ProgressText, StripsSpacesOnlyAndUpperCases) {
  EXPECT_EQ(ProgressText(Named(" graph.txt", "c:\\board")), "Creating GRAPH.TXT in C:\\BOARD");
  // The tab stays, and the byte outside ASCII passes through upper-casing unchanged.
  EXPECT_EQ(ProgressText(Named("\tg ", "  d\xa4 ")), "Creating \tG in D\xa4");
}

// Unlike ProgressText, the command keeps the spaces around the file name.
TEST(CheckedDisplayCommand, AllowsAtMost124Bytes) {
  // "type " and the backslash take 6 bytes, leaving 118 for directory and name.
  EXPECT_EQ(CheckedDisplayCommand(Named(" g.txt ", "c:\\b")), "type c:\\b\\ g.txt ");
  EXPECT_EQ(CheckedDisplayCommand(Named(std::string(18, 'n'), std::string(100, 'd'))).size(), 124u);
  EXPECT_THROW(CheckedDisplayCommand(Named(std::string(19, 'n'), std::string(100, 'd'))),
               RunFailure);
}

// The label and the continuation indent both take 8 columns, leaving 72 for text. In the quotes
// row the first line ends at column 75; "a b would still fit, up to column 80, but the break goes
// before the quote.
TEST(AddNotes, WrapsEachNoteAt80ColumnsOnASpaceOutsideQuotes) {
  const std::string seventy(70, 'w');
  const struct {
    const char* what;
    std::string note;
    std::vector<std::string> lines;
  } rows[] = {
      {"a short note", "a note", {"  Note: a note"}},
      {"a note of two lines",
       "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
       "fifteen",
       {"  Note: one two three four five six seven eight nine ten eleven twelve thirteen",
        "        fourteen fifteen"}},
      {"a value in quotes keeps its spaces",
       "line 11, the hour label colour, \"  BLUE \" has 3 spaces around BLUE: \"a b c d\"",
       {"  Note: line 11, the hour label colour, \"  BLUE \" has 3 spaces around BLUE:",
        "        \"a b c d\""}},
      {"a word too long for a line stands alone",
       "see " + seventy + seventy + " there",
       {"  Note: see", "        " + seventy + seventy, "        there"}},
      {"a line laid out already is kept",
       std::string("one answered line:") + kNoteLineBreak + "  \"12-24 14:07\"" + kNoteLineBreak +
           "   ^^ read as hour 14",
       {"  Note: one answered line:", "          \"12-24 14:07\"",
        "           ^^ read as hour 14"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> lines;
    AddNotes(lines, {row.note});
    EXPECT_EQ(lines, row.lines) << row.what;
  }
}

// A slash becomes a hyphen, so a real hyphen must be written \x2d to stay distinct.
TEST(EscapedForSystemd, NamesAFolderAsSystemdEscapeDoes) {
  const struct {
    std::string path;
    std::string escaped;
  } rows[] = {
      {"/srv/bbs/board", "srv-bbs-board"},
      {"/tmp/a-b/c", "tmp-a\\x2db-c"},
      {"/.hidden/x", "\\x2ehidden-x"},
      {"/a b", "a\\x20b"},
      {"/", "-"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(EscapedForSystemd(row.path), row.escaped) << row.path;
  }
}

}  // namespace
}  // namespace korva
