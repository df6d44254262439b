#pragma once

// A fresh folder for each end-to-end test, holding a board: its control file, its call
// log and its graph directory, laid out as the test asks.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/korva_process.h"

namespace korva::testing {

// The 13 control-file lines of a small board; tests change what they are about.
struct BoardLines {
  std::string graph_file_name = "graph.txt";
  std::string graph_directory = "out";
  std::string log_directory = "logs";
  std::string board_name = "The Rusty Modem BBS";
  std::string unused = "line five";
  std::string colour_option = "no";
  std::string bar_glyph = "\xDB";
  std::array<std::string, 6> colour_names = {"yellow", "cyan", "blue", "magenta", "green", "cyan"};
  std::optional<std::string> line_14;  // none: a file of 13 lines

  // The lines, each ended by CR LF.
  std::string File() const;
};

// Today's key as the call log writes it: " 3-05" for 5 March, "12-25" for Christmas.
std::string TodayKey();

// A log line of today for an answered call at `hour` (two characters, as written).
std::string AnsweredToday(const std::string& hour);

// The log for the given calls per hour 1 to 24, with some noise lines of other days
// and of unanswered calls between them.
std::string LogWithTally(const std::array<int, 24>& calls);
// The same for the day whose key is given.
std::string LogWithTally(const std::array<int, 24>& calls, const std::string& day_key);

// The calls of the reference board, "The Rusty Modem BBS".
extern const std::array<int, 24> kRustyModemCalls;

// What korva prints before anything else, and the trap's two lines. Defined here so
// that tests may build their own constants from them.
inline const std::string kBanner =
    std::string(18, ' ') + "korva " KORVA_VERSION " - the day's calls, hour by hour\r\n" +
    std::string(14, ' ') + "Copyright (c) 2026 the korva developers, MIT License\r\n" + "\r\n" +
    std::string(34, ' ') + "Daily Korva\r\n" + "\r\n" + std::string(18, ' ') +
    "KORVA.CTL MUST be in the current directory!\r\n";

inline const std::string kErrorLines =
    std::string(16, ' ') + "ERROR!  There is SOME error!  Please be sure that\r\n" +
    std::string(21, ' ') + "KORVA.CTL is in the current Directory!\r\n";

// The progress line for a file name and directory, as printed.
std::string ProgressLine(const std::string& text, std::size_t indent);

// The progress line of the default board (BoardLines), and the two empty lines that
// stand between the graph's making and its display. "Creating GRAPH.TXT in OUT" is 25
// bytes: 40 - 12.5 = 27.5 goes to 28 spaces.
inline const std::string kProgress = ProgressLine("Creating GRAPH.TXT in OUT", 28);
inline const std::string kTwoEmptyLines = "\r\n\r\n";
// What a run of the default board prints up to reading the call log, and up to
// showing the finished graph.
inline const std::string kUpToTheLog = kBanner + kProgress;
inline const std::string kUpToTheDisplay = kUpToTheLog + kTwoEmptyLines;

// The board's lock file, which a run makes in the graph directory and leaves there; and
// what the graph directory then holds after a run that wrote its graph, or failed
// leaving the old one: the lock file and the graph, no temporary file.
inline const std::string kLockFile = ".korva.lock";
inline const std::vector<std::string> kLockFileAndGraph = {kLockFile, "graph.txt"};

// What stands in a graph file before a run: a run that fails must leave it whole.
inline const std::string kOldGraph = "yesterday's graph\r\n";

// The bytes of a file in tests/golden.
std::string Golden(const std::string& name);

// The bytes with every CR taken out: a file as a Unix tool would have saved it.
std::string WithoutCarriageReturns(std::string text);

// The user the tests run korva as, as its reasons and the check name it: "root (uid 0)"
// on POSIX hosts, the user's name on Windows.
std::string UserKorvaRunsAs();

// A --check report with each note's wrapped lines joined again into one: the lines of
// its text stand under it after 8 spaces, where a line laid out already (a log line,
// carets) stands after more.
std::string NotesUnwrapped(const std::string& report);

// The first line of a note wider than a terminal's 80 columns (but for a word too long
// for any line), or an empty text.
std::string WidestNoteLine(const std::string& report);

// The Windows tests' stand-in for the command interpreter (support/
// interpreter_stand_in_win32.cpp), named in full so that COMSPEC finds it from any
// drive; empty on POSIX hosts, which have none.
std::string InterpreterStandIn();

class ScratchBoard : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside the board folder.
  std::string Path(const std::string& relative) const;
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDirectory(const std::string& relative) const;
  // The names in a folder of the board, in byte order: what a run left there.
  std::vector<std::string> EntriesOf(const std::string& relative) const;

  // Every entry under the board, each file with its bytes and modification time (a
  // link, a directory or a pipe only by its name): what a look must leave as it was.
  using Tree = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;
  Tree BoardTree() const;
  // Dates every file of the board back, so that a write within the test's second would
  // show in BoardTree. (Windows sets no time on a directory.)
  void AgeBoard() const;

  // Writes the control file, the log directory with its gt.log, and the graph
  // directory.
  void LayOut(const BoardLines& lines, const std::string& log) const;

  Outcome Run(const std::vector<EnvironmentChange>& changes = {}) const;

  // Dates the control file and the call log in `log_directory` three years back, runs
  // `run`, and checks that the run changed neither, modification times included (a
  // log that is not a regular file is only kept).
  Outcome KeepingInputs(const std::string& log_directory,
                        const std::function<Outcome()>& run) const;
  // Run() of a board whose log directory is "logs", checked as KeepingInputs does.
  Outcome RunKeepingInputs(const std::vector<EnvironmentChange>& changes = {}) const;
  Outcome RunWith(const std::vector<std::string>& arguments,
                  const std::vector<EnvironmentChange>& changes = {}) const;

  std::string root_;
  std::string board_;
};

}  // namespace korva::testing
