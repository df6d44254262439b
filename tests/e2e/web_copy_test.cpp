// The web copy of line 14: written last, beside the other graph files, as the board's
// settings and calls draw it; nothing else a run writes or shows changes; a line 14
// that names no web copy is a note of the board's; a web copy named like another of
// the board's files is refused before anything is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graph/graph_parts.h"
#include "graph/web_graph.h"
#include "platform/host.h"
#include "settings/colour_slots.h"
#include "support/host.h"
#include "support/memory_files.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

using WebCopyTest = ScratchBoard;

// The page korva's own writer draws of the board, for the day the host gives.
std::string PageOf(const BoardLines& lines) {
  // The settings come from parsing the same text LayOut is given for the board, so the expected
  // page follows each changed line without a second set of values here.
  MemorySource file(lines.File());
  const ControlSettings settings = ReadControlFile(file).settings;
  HourTally tally;
  // Filled straight from the counts that the tests' logs are made from, with no log read;
  // kRustyModemCalls needs an entry for each hour of the tally.
  for (std::size_t hour = 0; hour < tally.calls.size(); ++hour) {
    tally.calls[hour] = static_cast<std::uint64_t>(kRustyModemCalls[hour]);
  }
  // Kept in a variable because the host is opened on a reference to it; the host itself is a
  // temporary that ends once Today() has returned.
  const auto console = OpenHostConsole();
  const CalendarDay today = OpenMachineHost(*console)->Today();
  MemoryDisk disk;
  WriteWebGraph(settings, BuildColourSlots(settings), tally, NameIndentFor(settings.board_name),
                today, disk.Opener());
  // Takes the first file whatever its name, so the writer must have opened one: with an empty map
  // there would be nothing to dereference.
  return disk.files.begin()->second;
}

TEST_F(WebCopyTest, Line14WritesTheWebCopyLastAndChangesNothingElse) {
  for (const char* name : {"graph.htm", "Calls.HTML", "day.Htm"}) {
    SCOPED_TRACE(name);
    fs::remove_all(Path("out"));
    BoardLines lines;
    // Makes the run write graph.CBS too, so both other graph files can be compared with their
    // goldens.
    lines.colour_option = "yes";
    lines.line_14 = name;
    LayOut(lines, LogWithTally(kRustyModemCalls));
    const Outcome run = RunKeepingInputs();
    EXPECT_EQ(run.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
    EXPECT_EQ(Read("out/graph.CBS"), Golden("rusty_modem.CBS"));
    // Compares the run with the writer called directly: it shows that settings, tally and day
    // reach the writer intact, not that the drawing itself is right.
    EXPECT_EQ(Read(std::string("out/") + name), PageOf(lines));
  }
}

TEST_F(WebCopyTest, ALine14ThatNamesNoWebCopyIsANoteOfTheBoards) {
  BoardLines lines;
  // Ends in "Sundays", neither .HTM nor .HTML, so the run must succeed and leave no further file
  // in the folder.
  lines.line_14 = "called by the sysop on Sundays";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  const Outcome run = Run();
  EXPECT_EQ(run.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph);
  const Outcome check = RunWith({"--check"});
  // The note sought below is one long string, which line breaks in the report would keep find()
  // from matching.
  const std::string report = NotesUnwrapped(check.standard_output);
  EXPECT_NE(report.find("  14  web copy           \"called by the sysop on Sundays\": no web copy"),
            std::string::npos)
      << report;
  EXPECT_NE(
      report.find("  Note: line 14, the web copy, \"called by the sysop on Sundays\" names no "
                  "web copy: it does not end in .HTM or .HTML (in any letter case); korva "
                  "takes it for a note of the board's and writes no web copy"),
      std::string::npos)
      << report;
}

TEST_F(WebCopyTest, TheCheckShowsTheWebCopyAndTriesItsFolder) {
  BoardLines lines;
  lines.line_14 = "graph.htm";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  AgeBoard();
  // Taken after the board is laid out and aged, so a difference can only come from the check,
  // which must leave no trace of trying the folder.
  const auto before = BoardTree();
  const Outcome check = RunWith({"--check"});
  EXPECT_EQ(check.exit_status, 0);
  EXPECT_EQ(BoardTree(), before);
  const std::string& report = check.standard_output;
  EXPECT_NE(report.find("  14  web copy           \"graph.htm\": a web copy too"),
            std::string::npos);
  const std::string web_copy = kWindowsHost ? "out\\graph.htm" : "out/graph.htm";
  EXPECT_NE(report.find("  web copy                                  \"" + web_copy + "\""),
            std::string::npos)
      << report;
}

TEST_F(WebCopyTest, AWebCopyOfAnotherOfTheBoardsFilesIsRefusedFirst) {
  // The first row's names differ only in letter case and must clash on every host. The second
  // row's names differ altogether, so only the files' identity gives the clash away. The progress
  // line names the plain graph, not the web copy: GRAPH.TXT in the second row.
  const struct {
    const char* what;
    std::string graph_file_name;
    std::string line_14;
    bool hard_link_to_the_control_file;
    std::string progress;
    std::string reason;
  } rows[] = {
      {"the plain graph's name", "graph.htm", "GRAPH.HTM", false, "Creating GRAPH.HTM in OUT",
       "the web copy's name \"GRAPH.HTM\" (line 14 of KORVA.CTL) is the plain graph's name "
       "(line 1), which the web copy would replace"},
      {"another name of the control file", "graph.txt", "page.htm", true,
       "Creating GRAPH.TXT in OUT",
       kWindowsHost
           ? "the graph file out\\page.htm is the same file as korva.ctl, which the run reads"
           : "the graph file out/page.htm is the file KORVA.CTL that korva reads"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(Path("out"));
    BoardLines lines;
    lines.graph_file_name = row.graph_file_name;
    lines.line_14 = row.line_14;
    LayOut(lines, LogWithTally(kRustyModemCalls));
    // Gives the run an older graph to spare: finding it unchanged shows that the refusal came
    // before the graph was replaced.
    Write("out/" + row.graph_file_name, kOldGraph);
    if (row.hard_link_to_the_control_file) {
      // Has to follow LayOut, since the link needs an existing KORVA.CTL; from here on page.htm
      // and KORVA.CTL are one file.
      fs::create_hard_link(Path("KORVA.CTL"), Path("out/" + row.line_14));
    }
    const Outcome run = Run();
    EXPECT_EQ(run.standard_output, kBanner + ProgressLine(row.progress, 28) + kErrorLines);
    EXPECT_EQ(run.standard_error, "korva: " + row.reason + kHostLineEnd);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(Read("out/" + row.graph_file_name), kOldGraph) << "nothing written";
    // In the second row a write in place through page.htm would show up here.
    EXPECT_EQ(Read("KORVA.CTL"), lines.File());
    const Outcome check = RunWith({"--check"});
    // The check must refuse with the very words and status of the run, so that the clash is found
    // without one.
    EXPECT_EQ(check.standard_error, run.standard_error);
    EXPECT_EQ(check.exit_status, 1);
  }
}

}  // namespace
}  // namespace korva::testing
