// Every cause that the manual page's TROUBLESHOOTING section lists, run end to end: the
// two error lines must follow exactly the output the section says, the exit status is
// 1, and the graph file is in the state the section promises.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "support/scratch_board.h"

namespace korva::testing {
namespace {

using TroubleshootingTest = ScratchBoard;

// Follows the progress line in the expected output of every row that stops after the graph is
// written.
const std::string kTwoEmptyLines = "\r\n\r\n";
const std::string kProgress = ProgressLine("Creating GRAPH.TXT in OUT", 28);

// What a stopped run leaves at the graph's path: no file, the first line alone, or the complete
// golden graph.
enum class GraphFile { kAbsent, kTitleLineOnly, kWhole };

// The 2 added to the position keeps the CR LF in the result, so a file cut before its line end
// does not match. The graph must contain a CR LF.
std::string TitleLine(const std::string& graph) {
  return graph.substr(0, graph.find("\r\n") + 2);
}

// Works on its own copy of the bytes and leaves each LF in place, so CR LF line ends become bare
// LF.
std::string WithoutCarriageReturns(std::string bytes) {
  for (std::size_t at; (at = bytes.find('\r')) != std::string::npos;) {
    bytes.erase(at, 1);
  }
  return bytes;
}

// All the entries fall in hour 14, so the count of that single hour equals `calls`; zero gives an
// empty log.
std::string LogWithCallsAtTwo(int calls) {
  std::string log;
  for (int call = 0; call < calls; ++call) {
    log += AnsweredToday("14");
  }
  return log;
}

TEST_F(TroubleshootingTest, EachCauseStopsWhereTheManualSays) {
  const std::string golden = Golden("rusty_modem.txt");
  // Each of these strings extends the one before by one stage of a run, so a row names the last
  // stage its cause lets through.
  const std::string after_banner = kBanner;
  const std::string after_progress = kBanner + kProgress;
  const std::string after_empty_lines = kBanner + kProgress + kTwoEmptyLines;
  const std::string after_graph = after_empty_lines + golden;
  const std::string rusty_log = LogWithTally(kRustyModemCalls);

  // `change` edits the settings and log in memory before they are laid out; `arrange` then alters
  // the files on disk, for causes that the settings cannot express.
  struct Row {
    const char* cause;
    std::function<void(BoardLines&, std::string& log)> change;
    std::function<void()> arrange;
    std::vector<EnvironmentChange> environment;
    std::string stdout_before_error_lines;
    GraphFile graph_file;
  };
  const auto nothing = [] {};
  const auto keep = [](BoardLines&, std::string&) {};
  const Row rows[] = {
      {"missing control file",
       keep,
       [this] { std::remove(Path("KORVA.CTL").c_str()); },
       {},
       after_banner,
       GraphFile::kAbsent},
      {"short control file",
       keep,
       [this] {
         const std::string lines = Read("KORVA.CTL");
         // Cuts at the last "cyan", so that value and whatever follows it are gone while the
         // earlier lines stay whole.
         Write("KORVA.CTL", lines.substr(0, lines.rfind("cyan")));
       },
       {},
       after_banner,
       GraphFile::kAbsent},
      {"LF-only line ends",
       keep,
       [this] { Write("KORVA.CTL", WithoutCarriageReturns(Read("KORVA.CTL"))); },
       {},
       after_banner,
       GraphFile::kAbsent},
      {"progress line of 82 characters",
       [](BoardLines& lines, std::string&) { lines.graph_file_name = std::string(66, 'g'); },
       nothing,
       {},
       after_banner,
       GraphFile::kAbsent},
      {"missing log",
       keep,
       [this] { std::remove(Path("logs/gt.log").c_str()); },
       {},
       after_progress,
       GraphFile::kAbsent},
      {"graph directory missing",
       keep,
       [this] { std::filesystem::remove(Path("out")); },
       {},
       after_progress,
       GraphFile::kAbsent},
      {"empty bar character",
       [](BoardLines& lines, std::string&) { lines.bar_glyph = ""; },
       nothing,
       {},
       after_progress,
       GraphFile::kAbsent},
      {"32768 calls in an hour",
       [](BoardLines&, std::string& log) { log = LogWithCallsAtTwo(32768); },
       nothing,
       {},
       after_progress,
       GraphFile::kAbsent},
      {"board name of 82 characters",
       [](BoardLines& lines, std::string&) { lines.board_name = std::string(82, 'n'); },
       nothing,
       {},
       after_progress,
       GraphFile::kTitleLineOnly},
      // Trailing spaces leave the progress line short but make the command 128 bytes.
      {"display command of 125 bytes or more",
       [](BoardLines& lines, std::string&) {
         // The name is 9 + 110 = 119 bytes, leaving 9 of the 128 for the rest of the command. The
         // spaces stay in the name used to look the file up below.
         lines.graph_file_name = "graph.txt" + std::string(110, ' ');
       },
       nothing,
       {},
       after_empty_lines,
       GraphFile::kWhole},
      {"no interpreter",
       keep,
       nothing,
       {{"COMSPEC", "/no/such/interpreter"}},
       after_empty_lines,
       GraphFile::kWhole},
      {"colour file name with a dot and under four characters",
       [](BoardLines& lines, std::string&) {
         // Three characters with the dot counted. The colour option must be on as well, and the
         // golden graph in the expected output shows that the run fails only after the display.
         lines.graph_file_name = "A.B";
         lines.colour_option = "yes";
       },
       nothing,
       {},
       kBanner + ProgressLine("Creating A.B in OUT", 30) + kTwoEmptyLines + golden,
       GraphFile::kWhole},
      {"a directory in the colour file's place",
       [](BoardLines& lines, std::string&) { lines.colour_option = "yes"; },
       [this] { MakeDirectory("out/graph.CBS"); },
       {},
       after_graph,
       GraphFile::kWhole},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cause);
    // Rows share one board folder, so a graph or planted directory left by the previous row would
    // spoil this one's checks.
    std::filesystem::remove_all(board_);
    BoardLines lines;
    // A fresh copy for each row, since `change` may replace the log.
    std::string log = rusty_log;
    row.change(lines, log);
    LayOut(lines, log);
    // Must come after the layout, which writes the files that this step removes, rewrites or adds
    // to.
    row.arrange();
    const Outcome outcome = Run(row.environment);
    // An exact match, so output beyond the expected stage fails the row as surely as missing
    // output.
    EXPECT_EQ(outcome.standard_output, row.stdout_before_error_lines + kErrorLines);
    EXPECT_EQ(outcome.exit_status, 1);
    // Read from the changed settings, because some rows rename the graph.
    const std::string graph_path = "out/" + lines.graph_file_name;
    switch (row.graph_file) {
      case GraphFile::kAbsent:
        EXPECT_FALSE(Exists(graph_path));
        break;
      case GraphFile::kTitleLineOnly:
        // The row with the long board name still expects the golden title line, so the run has to
        // stop after writing that line and before the next.
        EXPECT_EQ(Read(graph_path), TitleLine(golden));
        break;
      case GraphFile::kWhole:
        EXPECT_EQ(Read(graph_path), golden);
        break;
    }
  }
}

}  // namespace
}  // namespace korva::testing
