// The options: --help and --version, which read and write nothing, and --check on a
// sound board: its report, and its notes on what a run takes silently.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/host.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHostLineEnd = kWindowsHost ? "\r\n" : "\n";

using CheckAndOptionsTest = ScratchBoard;

TEST_F(CheckAndOptionsTest, HelpAndVersionReadAndWriteNothing) {
  // An empty folder: no control file to read, and nothing may appear in it.
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const Outcome outcome = RunWith({help, "ignored"});
    EXPECT_EQ(outcome.standard_output.find("Usage: korva [--check | --help | --version]"), 0u);
    for (const char* mention : {"board's folder", "--check", "--version", "man korva"}) {
      EXPECT_NE(outcome.standard_output.find(mention), std::string::npos) << mention;
    }
    EXPECT_EQ(outcome.standard_output.find(kWindowsHost ? "\n" : "\r"),
              kWindowsHost ? outcome.standard_output.find("\r\n") + 1 : std::string::npos);
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(outcome.exit_status, 0);
  }
  const Outcome version = RunWith({"--version"});
  EXPECT_EQ(version.standard_output, "korva " KORVA_VERSION + kHostLineEnd);
  EXPECT_EQ(version.standard_error, "");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(fs::is_empty(board_));

  // Only the first argument chooses: a later --version is the board software's own.
  const Outcome run = RunWith({"/N1", "--version"});
  EXPECT_EQ(run.standard_output, kBanner + kErrorLines);
  EXPECT_EQ(run.exit_status, 1);
}

TEST_F(CheckAndOptionsTest, CheckOfASoundBoardReportsItAndChangesNothing) {
  BoardLines lines;
  lines.colour_option = "yes";
  LayOut(lines, LogWithTally(kRustyModemCalls) + AnsweredToday("00"));
  Write("out/graph.txt", kOldGraph);
  AgeBoard();
  const auto before = BoardTree();
  const Outcome outcome = RunWith({"--check"});
  EXPECT_EQ(BoardTree(), before);
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.exit_status, 0);
  std::string per_hour;
  int calls = 0;
  for (const int hour_calls : kRustyModemCalls) {
    per_hour += " " + std::to_string(hour_calls);
    calls += hour_calls;
  }
  const std::string& report = outcome.standard_output;
  for (const std::string& line : {
           std::string("   1  graph file name    \"graph.txt\""),
           std::string("   5  (not used)         \"line five\""),
           std::string("   6  colour copy        \"yes\": a colour copy too"),
           std::string("   7  bar character      \"\xDB\""),
           std::string("   8  title colour       \"YELLOW\""),
           "  lines of today" + std::string(28, ' ') + std::to_string(2 * calls + 1),
           "  answered lines of today" + std::string(19, ' ') + std::to_string(calls + 1),
           "  answered calls the graph draws" + std::string(12, ' ') + std::to_string(calls),
           std::string("  answered lines whose hour counts nowhere  1"),
           "  calls per hour, 1 to 24" + std::string(19, ' ') + per_hour.substr(1),
           std::string("A run would succeed."),
       }) {
    EXPECT_NE(report.find(line + kHostLineEnd), std::string::npos) << line;
  }
}

TEST_F(CheckAndOptionsTest, CheckNotesWhatARunTakesSilently) {
  BoardLines bom;
  bom.graph_file_name = "\xEF\xBB\xBFgraph.txt";
  BoardLines purple;
  purple.colour_names[1] = "purple";
  BoardLines utf8_bar;
  utf8_bar.bar_glyph = "\xE2\x96\x88";
  BoardLines wrapping_name;
  wrapping_name.board_name = std::string(81, 'n');
  std::string lf_log = WithoutCarriageReturns(LogWithTally(kRustyModemCalls));
  const struct {
    const char* what;
    BoardLines lines;
    std::string log;
    std::string note;
  } rows[] = {
      {"a byte-order mark", bom, LogWithTally(kRustyModemCalls),
       "KORVA.CTL starts with a UTF-8 byte-order mark"},
      {"an unknown colour", purple, LogWithTally(kRustyModemCalls),
       "line 9, the board name colour, \"PURPLE\" is not one of BLACK, RED, GREEN, YELLOW, "
       "BLUE, MAGENTA, CYAN, WHITE: the colour copy uses CYAN"},
      {"a UTF-8 bar character", utf8_bar, LogWithTally(kRustyModemCalls),
       "the bar character (line 7) is the first byte, 0xE2, of a UTF-8 character"},
      {"a board name of 81 bytes", wrapping_name, LogWithTally(kRustyModemCalls),
       "the board name (line 4) is 81 bytes: its line in the graph is wider than 80 columns"},
      {"a log with LF line ends", {}, lf_log, "the call log has lines that end in LF alone"},
      {"a log with no line of today",
       {},
       "01-01 14:00 Node 1 ANSWER 2400 baud\r\n",
       "no line of the call log is of today: none holds \"" + TodayKey() + "\""},
      {"an answered line at hour 00",
       {},
       AnsweredToday("00"),
       "1 answered lines of today have an hour field (columns 7 and 8) that is not a whole 1 "
       "to 24"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LayOut(row.lines, row.log);
    const Outcome outcome = RunWith({"--check"});
    EXPECT_NE(outcome.standard_output.find("  Note: " + row.note), std::string::npos)
        << outcome.standard_output;
    EXPECT_EQ(outcome.exit_status, 0);
  }
}

}  // namespace
}  // namespace korva::testing
