// Runs the built korva in fresh folders and compares, byte for byte, everything it
// prints, the files it leaves and its exit status.

#include <gtest/gtest.h>

#include "support/scratch_board.h"

namespace korva::testing {
namespace {

using ControlFileAndConsoleTest = ScratchBoard;

// The plain case: the graph shown on the console and the one in the file must be the same bytes,
// and the default board, which asks for no colour copy, must not get one.
TEST_F(ControlFileAndConsoleTest, ShowsTheGraphOfAnOrdinaryDay) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  const Outcome outcome = Run();
  const std::string graph = Golden("rusty_modem.txt");
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + graph);
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), graph);
  EXPECT_FALSE(Exists("out/graph.CBS"));
}

TEST_F(ControlFileAndConsoleTest, AControlFileThatEndsTooSoonStopsTheRunBeforeAnyFile) {
  const std::string good = BoardLines{}.File();
  const std::string twelve_lines = good.substr(0, good.rfind("cyan"));
  std::string lf_only = good;
  for (std::size_t at; (at = lf_only.find('\r')) != std::string::npos;) {
    lf_only.erase(at, 1);
  }
  const struct {
    const char* what;
    bool present;
    std::string bytes;
  } rows[] = {
      {"no control file", false, ""},
      {"an empty control file", true, ""},
      {"12 lines", true, twelve_lines},
      {"LF-only line ends", true, lf_only},
      {"byte 26 before line 13", true,
       twelve_lines + "\x1A"
                      "cyan\r\n"},
      {"only bytes 0 in line 13's place", true, twelve_lines + std::string(3, '\0')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    // LayOut() has just written a sound control file, so it is taken away before a row puts its
    // own in place or leaves none.
    std::remove(Path("KORVA.CTL").c_str());
    if (row.present) {
      Write("KORVA.CTL", row.bytes);
    }
    const Outcome outcome = Run();
    // The error lines follow the banner directly: the run ends before its progress line, though
    // the log is sound.
    EXPECT_EQ(outcome.standard_output, kBanner + kErrorLines);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_FALSE(Exists("out/graph.txt"));
  }
}

TEST_F(ControlFileAndConsoleTest, ReadsControlFilesWhoseLastLineIsUnendedOrFollowedByMore) {
  const std::string good = BoardLines{}.File();
  const std::string twelve_lines = good.substr(0, good.rfind("cyan"));
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"no line end after line 13", good.substr(0, good.size() - 2)},
      {"byte 26 inside line 13", twelve_lines + "cyan\x1A"
                                                "junk"},
      {"lines and bytes after line 13", good + "more\r\n\x1A\x00\xFF"},
      {"lone CR line ends", twelve_lines + "cyan\r"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    Write("KORVA.CTL", row.bytes);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
    EXPECT_EQ(outcome.exit_status, 0);
  }
}

TEST_F(ControlFileAndConsoleTest, ProgressLineOf81BytesRunsAndOf82Fails) {
  // "Creating " and " in " add 13 bytes to the names.
  BoardLines lines;
  lines.graph_directory = "out";
  lines.graph_file_name = std::string(65, 'g');
  // An empty log is enough, since it still gives a graph and status 0; only the length of the
  // names matters here.
  LayOut(lines, "");
  const Outcome fits = Run();
  const std::string progress = "Creating " + std::string(65, 'G') + " in OUT";
  ASSERT_EQ(progress.size(), 81u);
  // 13 bytes, 65 for the file and 3 for the folder make 81, and the CR LF brings the part compared
  // to 83.
  EXPECT_EQ(fits.standard_output.substr(0, kBanner.size() + 83), kBanner + progress + "\r\n");
  EXPECT_EQ(fits.exit_status, 0);

  // One byte more makes 82. The run then fails before it shows any of the progress line.
  lines.graph_file_name = std::string(66, 'g');
  LayOut(lines, "");
  const Outcome too_wide = Run();
  EXPECT_EQ(too_wide.standard_output, kBanner + kErrorLines);
  EXPECT_EQ(too_wide.exit_status, 1);
  EXPECT_FALSE(Exists("out/" + lines.graph_file_name));
}

TEST_F(ControlFileAndConsoleTest, ProgressLineStripsAndUpperCasesButFilesUseTheLinesAsRead) {
  BoardLines lines;
  lines.graph_file_name = " Graph.txt ";
  lines.graph_directory = " out";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  // The folder is really named with the space in front, so the graph can be written only if korva
  // keeps that space.
  MakeDirectory(" out");
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(Read(" out/ Graph.txt "), Golden("rusty_modem.txt"));
}

TEST_F(ControlFileAndConsoleTest, RedirectedOutputStaysCodePage437UnderAUtf8Locale) {
  // Only a terminal gets UTF-8; a file receives the bytes of the control file and
  // the graph unchanged, byte 129 in the progress line included.
  BoardLines lines;
  lines.graph_file_name = "gr\x81ph.txt";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  const Outcome outcome = Run({{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}});
  // Upper-casing changes the letters around byte 0x81 but not the byte itself, and the file below
  // keeps the name in small letters.
  EXPECT_EQ(outcome.standard_output, kBanner + ProgressLine("Creating GR\x81PH.TXT in OUT", 28) +
                                         kTwoEmptyLines + Golden("rusty_modem.txt"));
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/gr\x81ph.txt"), Golden("rusty_modem.txt"));
}

}  // namespace
}  // namespace korva::testing
