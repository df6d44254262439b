/*
 * Checks the web page against a second witness: the colour copy of the same board, played through
 * the test terminal, must give the same glyphs and colours as the cells in the page's <pre>.
 * Boards whose names would steer a terminal are compared apart, with the name's row built by hand.
 * Further tests read the hour table, the headings and the raw bytes, and make sure that bad input
 * fails before a file is opened. The last ones test the pieces beneath: the choice of file name,
 * the screen reader and the glyph conversion.
 */
#include "graph/web_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/ansi_screen.h"
#include "graph/graph_parts.h"
#include "support/ansi_terminal.h"
#include "support/memory_files.h"
#include "support/scratch_board.h"
#include "support/web_boards.h"
#include "text/cp437_to_utf8.h"
#include "text/run_failure.h"

namespace korva {
namespace {

using testing::ClassColours;
using testing::PageCell;
using testing::PageRow;
using testing::TerminalRow;
using testing::WebBoard;

// A terminal would obey these in a board name, which the page shows as glyphs.
bool NameHoldsWhatATerminalObeys(const WebBoard& board) {
  const std::string& name = board.settings.board_name;
  // Only these two pairs count. A lone ESC, CR or LF in a name leaves the board in the ordinary
  // comparison.
  return name.find("\x1B[") != std::string::npos || name.find("\r\n") != std::string::npos;
}

// The page's cells a terminal's row stands for: each byte's glyph, in its colour's class.
PageRow AsPageRow(const TerminalRow& row, const std::map<std::string, std::string>& classes) {
  PageRow cells;
  for (const testing::TerminalCell& cell : row) {
    // Stays in place when the page has no class of this colour. No cell of the page should carry
    // such a name, so the comparison fails and its message tells which colour is lacking.
    std::string class_name = "(no class of " + testing::kDosColours.at(cell.colour) + ")";
    for (const auto& [name, colour] : classes) {
      // The loop runs to the end, so of two classes with one colour the last in the map's order
      // wins.
      class_name = colour == testing::kDosColours.at(cell.colour) ? name : class_name;
    }
    cells.push_back({testing::GlyphOf(cell.byte), class_name});
  }
  return cells;
}

std::vector<PageRow> ExpectedCells(const WebBoard& board, const std::string& page) {
  std::vector<PageRow> rows;
  // The classes are read from the page under test, so its class names may change freely as long as
  // their colours stay right.
  const auto colours = ClassColours(page);
  for (const TerminalRow& row : testing::TerminalRows(testing::ColourCopyOf(board))) {
    rows.push_back(AsPageRow(row, colours));
  }
  return rows;
}

std::vector<PageRow> PageCells(const std::string& page) {
  const testing::PreformattedText pre = testing::PreformattedRows(page);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns one.
  EXPECT_TRUE(pre.readable) << "the <pre> holds only spans, references and text";
  return pre.rows;
}

TEST(WebGraph, TheReferenceBoardGivesTheGoldenPage) {
  const WebBoard board = testing::RustyModemBoard();
  // Comes first to show that the board built in memory is the one behind the golden files; if this
  // fails, a difference in the page below says little.
  EXPECT_EQ(testing::ColourCopyOf(board), testing::Golden("rusty_modem.CBS")) << "the same board";
  EXPECT_EQ(testing::WebPageOf(board), testing::Golden("rusty_modem.html"));
}

TEST(WebGraph, ShowsEveryCellOfTheColourCopyAsATerminalDoes) {
  for (const WebBoard& board : testing::WebBoards()) {
    if (NameHoldsWhatATerminalObeys(board)) {
      continue;  // below
    }
    const std::string page = testing::WebPageOf(board);
    EXPECT_EQ(PageCells(page), ExpectedCells(board, page)) << board.name;
  }
}

TEST(WebGraph, ShowsWhatATerminalWouldObeyInANameAsGlyphs) {
  for (const WebBoard& board : testing::WebBoards()) {
    if (!NameHoldsWhatATerminalObeys(board)) {
      continue;
    }
    const std::string page = testing::WebPageOf(board);
    std::vector<PageRow> expected = ExpectedCells(board, page);
    const std::vector<PageRow> shown = PageCells(page);
    // ASSERT, since the steps below index and erase by row. The 22 rows are 3 above the name, the
    // name's own, and 18 below it.
    ASSERT_EQ(shown.size(), 22u) << board.name << ": no row of the name's own";
    // Row 4 holds the name after its indent, every byte a glyph in the name's colour.
    const std::string& name = board.settings.board_name;
    // The indent's spaces carry the name's colour too, so they are compared as cyan cells and not
    // as plain blanks.
    PageRow name_row(static_cast<std::size_t>(NameIndentFor(name)), PageCell{" ", "cyan"});
    for (const char byte : name) {
      name_row.push_back({testing::GlyphOf(byte), "cyan"});
    }
    EXPECT_EQ(shown[3], name_row) << board.name;
    // On the terminal the name may have spread over several rows, so what goes is everything
    // between the first 3 rows and the last 18. If it took 3 rows, 24 were expected and rows 3 to
    // 5, counted from 0, are erased. Either way 21 remain, the same as the page's rows without its
    // fourth.
    expected.erase(expected.begin() + 3, expected.end() - 18);
    std::vector<PageRow> others = shown;
    others.erase(others.begin() + 3);
    EXPECT_EQ(others, expected) << board.name;
  }
}

// What follows `key` in `page` up to `end`.
std::string After(const std::string& page, const std::string& key, const std::string& end) {
  const std::size_t at = page.find(key);
  if (at == std::string::npos) {
    // A lacking key gives a text that names it, so the comparison in the caller fails with a
    // readable message instead of an exception.
    return "(no " + key + ")";
  }
  const std::size_t from = at + key.size();
  // If `end` is not found, the length is huge and substr cuts it to what is left of the page.
  return page.substr(from, page.find(end, from) - from);
}

TEST(WebGraph, GivesEachHoursCountInATable) {
  for (const WebBoard& board : testing::WebBoards()) {
    const std::string page = testing::WebPageOf(board);
    for (int hour = 1; hour <= 24; ++hour) {
      // The hour's row is cut out first and its cells are looked for inside it, so a count cannot
      // be taken from a neighbouring hour.
      const std::string row =
          After(page, "<tr data-hour=\"" + std::to_string(hour) + "\">", "</tr>");
      EXPECT_EQ(After(row, "<th scope=\"row\">", "</th>"), HourNumber(hour) + HourWord(hour));
      EXPECT_EQ(After(row, "<td>", "</td>"), std::to_string(board.tally.Calls(hour)))
          << board.name << " hour " << hour;
    }
  }
}

TEST(WebGraph, NamesTheBoardAndTheDay) {
  // The headings are written as they must stand in the markup: signs such as < and & as
  // references, control bytes as the glyphs of code page 437. A day without a year leaves it out
  // of both the datetime value and the words.
  const struct {
    const char* board;
    const char* heading;
    const char* time;
  } rows[] = {
      {"rusty_modem", "Daily Korva Graph for The Rusty Modem BBS",
       "<time datetime=\"2026-12-24\">24 December 2026</time>"},
      {"markup_name",
       "Daily Korva Graph for &lt;b&gt;Caf\u00E9 &amp; &quot;Bob&#39;s&quot; &lt;/b&gt;",
       "<time datetime=\"2026-12-24\">24 December 2026</time>"},
      {"control_bytes",
       "Daily Korva Graph for \u263A\u263B\u2665\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266B\u2192"
       "\u2190\u25BC\u2302 BBS",
       "<time datetime=\"2026-12-24\">24 December 2026</time>"},
      {"empty_day_of_no_year", "Daily Korva Graph", "<time datetime=\"03-05\">5 March</time>"},
  };
  for (const auto& row : rows) {
    for (const WebBoard& board : testing::WebBoards()) {
      if (board.name == row.board) {
        const std::string page = testing::WebPageOf(board);
        // The day in words is taken from the expected time element, so the title is checked as the
        // heading, a comma and, say, "24 December 2026".
        const std::string day = After(row.time, "\">", "</time>");
        EXPECT_EQ(After(page, "<title>", "</title>"), row.heading + (", " + day));
        EXPECT_EQ(After(page, "<h1>", "</h1>"), row.heading);
        EXPECT_EQ(After(page, "<p>Answered calls of ", ", hour by hour."), row.time);
      }
    }
  }
}

TEST(WebGraph, KeepsEveryByteOfTheBoardOutOfTheMarkup) {
  for (const WebBoard& board : testing::WebBoards()) {
    const std::string page = testing::WebPageOf(board);
    // One board has <b> in its name, and it may reach the page only as &lt;b&gt;.
    EXPECT_EQ(page.find("<b>"), std::string::npos) << board.name;
    EXPECT_EQ(page.find("\r"), std::string::npos) << board.name << ": lines end in LF";
    for (const char byte : page) {
      // Where char is signed, the bytes of UTF-8 above 127 are negative and would fail the test
      // for 32 and over.
      const auto value = static_cast<unsigned char>(byte);
      EXPECT_TRUE(value >= 32 || byte == '\n') << board.name << ": byte " << int{value};
    }
    // rfind with position 0 can match only at the very start, so this asks whether the page begins
    // with these lines.
    EXPECT_EQ(
        page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0),
        0u);
  }
}

// Each row spoils one value and leaves the others good; 32768, for example, is one more than the
// largest 16-bit signed number. The writer has to check everything before it calls the opener, so
// that a refused graph does not touch a file already there.
TEST(WebGraph, FailsBeforeTheFileIsOpened) {
  WebBoard board = testing::RustyModemBoard();
  const struct {
    const char* what;
    std::string bar_glyph;
    std::uint64_t most_calls;
    std::size_t name_length;
    CalendarDay day;
  } rows[] = {
      {"no bar glyph", "", 3, 19, {12, 24, 2026}},
      {"32768 calls in an hour", "\xDB", 32768, 19, {12, 24, 2026}},
      {"a name of 82 bytes", "\xDB", 3, 82, {12, 24, 2026}},
      {"month 13", "\xDB", 3, 19, {13, 24, 2026}},
      {"day 0", "\xDB", 3, 19, {12, 0, 0}},
      {"day 32", "\xDB", 3, 19, {1, 32, 0}},
  };
  for (const auto& row : rows) {
    ControlSettings settings = board.settings;
    settings.bar_glyph = row.bar_glyph;
    settings.board_name = std::string(row.name_length, 'n');
    HourTally tally = board.tally;
    tally.calls[13] = row.most_calls;
    testing::MemoryDisk disk;
    EXPECT_THROW(WriteWebGraph(settings, BuildColourSlots(settings), tally,
                               NameIndentFor(settings.board_name), row.day, disk.Opener()),
                 RunFailure)
        << row.what;
    // Catches a check made too late: the exception would still come, but the file would have been
    // opened.
    EXPECT_EQ(disk.opened, 0) << row.what;
  }
}

TEST(WebGraph, OpensItsFileAsTheWebCopyInTheGraphDirectory) {
  const WebBoard board = testing::RustyModemBoard();
  std::vector<std::pair<GraphKind, std::string>> opened;
  testing::MemoryDisk disk;
  // The indent is given as a plain 31, and the page must still equal the one WebPageOf makes, as
  // the last line compares them byte by byte.
  WriteWebGraph(board.settings, BuildColourSlots(board.settings), board.tally, 31, board.day,
                [&](GraphKind kind, const std::string& path) {
                  // Notes the call and then hands it on to the disk in memory, so the same run
                  // shows both what was asked for and what was written.
                  opened.emplace_back(kind, path);
                  return disk.Opener()(kind, path);
                });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, GraphKind::kWeb);
  EXPECT_EQ(opened[0].second, "out\\graph.htm");
  EXPECT_EQ(disk.files.at("out\\graph.htm"), testing::WebPageOf(board));
}

TEST(WebCopyWanted, TakesANameEndingInHtmOrHtmlInAnyCase) {
  const struct {
    const char* line_14;
    bool wanted;
    const char* why_not;
  } rows[] = {
      {"GRAPH.HTM", true, ""},
      {"graph.html", true, ""},
      {"Graph.Htm", true, ""},
      {"gRaPh.HtMl", true, ""},
      {"sub\\graph.htm", true, ""},
      {".HTM", true, ""},
      {"", false, ""},
      {"GRAPH.HTM ", false, "it has spaces after .HTM or .HTML, where the name must end"},
      {"graph.html  ", false, "it has spaces after .HTM or .HTML, where the name must end"},
      {"GRAPH.HTMX", false, "it does not end in .HTM or .HTML (in any letter case)"},
      {"GRAPH.TXT", false, "it does not end in .HTM or .HTML (in any letter case)"},
      {"GRAPHHTM", false, "it does not end in .HTM or .HTML (in any letter case)"},
      {"notes for the sysop", false, "it does not end in .HTM or .HTML (in any letter case)"},
      {"   ", false, "it does not end in .HTM or .HTML (in any letter case)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WebCopyWanted(row.line_14), row.wanted) << '"' << row.line_14 << '"';
    EXPECT_EQ(WhyNoWebCopy(row.line_14), row.why_not) << '"' << row.line_14 << '"';
  }
  for (const WebBoard& board : testing::WebBoards()) {
    EXPECT_TRUE(WebCopyWanted(board.settings.web_file_name)) << board.name;
  }
}

// A full row does not wrap until another byte comes: 80 letters and CR LF take one row, while 82
// letters put the last two on the next. CR moves back without erasing, so X lands on the a of abc.
// The ESC literal is split in two because the A after it would be read as a further hex digit.
TEST(AnsiScreen, ShowsRowsAsAnEightyColumnTerminalDoes) {
  const std::string eighty(80, 'e');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  } rows[] = {
      {"nothing", "", {}},
      {"one line", "ab\r\n", {"ab"}},
      {"empty lines", "\r\n\r\nc\r\n", {"", "", "c"}},
      {"a last line without its end", "ab\r\ncd", {"ab", "cd"}},
      {"80 columns and CR LF take one row", eighty + "\r\nx\r\n", {eighty, "x"}},
      {"the 81st column begins a row", eighty + "xy\r\n", {eighty, "xy"}},
      {"sequences take no column", "\x1B[0;1;33m" + eighty + "\x1B[0m\r\n", {eighty}},
      {"an ESC of no sequence is a cell",
       "\x1B\x1B[0mA\x1B[",
       {"\x1B"
        "A\x1B["}},
      {"CR goes back", "abc\rX\r\n", {"Xbc"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> shown;
    for (const ScreenRow& screen_row : ScreenRowsOf(row.bytes)) {
      std::string text;
      for (const ScreenCell& cell : screen_row) {
        // Gathers the glyphs only; colours are left to the next test.
        text += cell.glyph;
      }
      shown.push_back(text);
    }
    EXPECT_EQ(shown, row.rows) << row.what;
  }
}

// Bold adds 8 to the colour: 33 alone is 3, with bold 11, and bold on the default 7 gives 15. Code
// 0 takes back both bold and colour. Blinking (5) and a background (40) leave the foreground as it
// was.
TEST(AnsiScreen, GivesBoldItsBrightColour) {
  const struct {
    const char* bytes;
    ScreenColour colour;
  } rows[] = {
      {"x", 7},
      {"\x1B[0;31mx", 1},
      {"\x1B[0;1;33mx", 11},
      {"\x1B[0;37mx", 7},
      {"\x1B[0;1;5mx", 15},
      {"\x1B[1;32m\x1B[0mx", 7},
      {"\x1B[0;34m\x1B[40mx", 4},
  };
  for (const auto& row : rows) {
    const std::vector<ScreenRow> shown = ScreenRowsOf(row.bytes);
    ASSERT_EQ(shown.size(), 1u) << row.bytes;
    EXPECT_EQ(shown[0].at(0).colour, row.colour) << row.bytes;
  }
}

TEST(Cp437GlyphsToUtf8, DrawsTheControlBytesAsTheirGlyphs) {
  for (int value = 0; value < 256; ++value) {
    // The count of 1 makes a one-byte string even for value 0, where a C string would be empty.
    const std::string byte(1, static_cast<char>(value));
    EXPECT_EQ(Cp437GlyphsToUtf8(byte), testing::GlyphOf(byte[0])) << value;
  }
  // Nothing is obeyed here: ESC, CR and LF each become a glyph, and the rest of the sequence stays
  // as plain text.
  EXPECT_EQ(Cp437GlyphsToUtf8("\x1B[0m\r\n\xDB"), "\u2190[0m\u266A\u25D9\u2588");
}

}  // namespace
}  // namespace korva
