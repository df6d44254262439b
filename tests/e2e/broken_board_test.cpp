// The broken boards of the control file, the call log and the bars, the graph
// directory and its folder, the display and the colour copy (see broken_board.h), and
// the table's harness. (The graph file itself: broken_graph_file_test.cpp; links:
// broken_link_test.cpp.)

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "e2e/broken_board.h"
#include "support/host.h"
#include "support/scratch_board.h"
#ifdef _WIN32
#include "platform/win32/files.h"  // ErrorText
#else
#include <sys/mount.h>
#include <unistd.h>

#include "support/fault_process.h"  // RunKorvaWithFaults
#endif

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// The host's own words for a Windows error, as korva's reasons give them after the
// number; none on POSIX hosts.
std::string WindowsError(unsigned long error) {
#ifdef _WIN32
  return ErrorText(error);
#else
  (void)error;
  // Rows for both hosts are built everywhere, so this must compile here too. The empty text only
  // ends up in a windows_reason, which ExpectBothFail reads on Windows alone.
  return "";
#endif
}

// Tells whether this machine can give a row what it needs; a row that needs nothing falls to the
// default. ExpectBothFail passes over a refused row without a word, so the tests made wholly of
// such rows ask again at their end and mark themselves skipped.
bool RunsOnThisMachine(Needs needs) {
#ifdef _WIN32
  const bool root = false;
#else
  // The effective user is the one asked for, since the host judges rights by it and not by the
  // user who logged in.
  const bool root = geteuid() == 0;
#endif
  switch (needs) {
    case Needs::kHostDevices:
    case Needs::kFailedStartReported:
      return !kUnderUserModeEmulator;  // support/host.h says why
    case Needs::kRoot:
      return root;
    case Needs::kAnotherUser:
#ifdef _WIN32
      return false;
#else
      return KorvaRunsAsOtherUser();
#endif
    default:
      return true;
  }
}

}  // namespace

// Both the --check and the real run of a row come through here, so they get the same user and the
// same environment and differ only in their arguments. On Windows the branch for another user is
// compiled out: RunsOnThisMachine has already turned such rows away.
Outcome BrokenBoardTest::RunFor(const BrokenBoard& row,
                                const std::vector<std::string>& arguments) const {
#ifndef _WIN32
  if (row.needs == Needs::kAnotherUser) {
    ParentState as_another_user;
    as_another_user.user = kOtherUser;
    return RunKorvaWithFaults(board_, row.environment, StandardOutput::kCaptured, 0,
                              as_another_user, arguments);
  }
#endif
  return RunWith(arguments, row.environment);
}

// Lays out and arranges the board once, then runs --check and the real run on it in that order.
// The check has to come first: it must change nothing, so the run after it still meets the board
// as arranged, and both can be held to one reason line.
void BrokenBoardTest::ExpectBothFail(const BrokenBoard& row) {
  if (!RunsHere(row.hosts) || !RunsOnThisMachine(row.needs)) {
    return;
  }
  SCOPED_TRACE(row.what);
  // The rows of a test share one board folder, so what an earlier row made is cleared first.
  // remove_all takes a file, a folder or a missing name alike, which matters as rows turn
  // KORVA.CTL into a folder and "out" into a file. A name outside this list stays for the rows
  // that follow.
  for (const char* left_over :
       {"out", "KORVA.CTL", "logs", "nosuch", "elsewhere", "graphs", "pub", "also-out"}) {
    fs::remove_all(Path(left_over));
  }
  // The sound board comes first and the row then breaks it, so arrange may count on the control
  // file, the log and the folders being there. A row that wants another log overwrites this one.
  LayOut(row.lines, LogWithTally(kRustyModemCalls));
  if (row.arrange) {
    row.arrange(*this);
  }
  // An empty windows_reason means that Windows gives the same words as POSIX hosts, so rows fill
  // it in only where the two differ.
  const std::string reason =
      kWindowsHost && !row.windows_reason.empty() ? row.windows_reason : row.reason;
  const std::string reason_line = "korva: " + reason + kHostLineEnd;

  AgeBoard();
  // Taken after the row's own changes, so that the comparison below blames --check for nothing
  // that arrange did.
  const auto before = BoardTree();
  const Outcome check = RunFor(row, {"--check"});
  EXPECT_EQ(BoardTree(), before) << "--check changed the board";
  EXPECT_EQ(check.standard_error, reason_line);
  EXPECT_EQ(check.exit_status, 1);
  const std::string verdict = "A run would fail: the reason is on standard error." + kHostLineEnd;
  // Only the end of the check's output is compared, whatever it printed before. The min keeps the
  // start in range: an output of 10 bytes gives 10 - 10 = 0 and a plain mismatch, where
  // subtracting the longer verdict would wrap round and make substr throw.
  EXPECT_EQ(check.standard_output.substr(check.standard_output.size() -
                                         std::min(verdict.size(), check.standard_output.size())),
            verdict);

  // No arguments make this the real run. Its whole standard output is compared, unlike the
  // check's, and its standard error must equal the very line that the check gave.
  const Outcome run = KeepingInputs(row.lines.log_directory, [&] { return RunFor(row, {}); });
  EXPECT_EQ(run.standard_output, row.output);
  EXPECT_EQ(run.standard_error, reason_line);
  EXPECT_EQ(run.exit_status, 1);
  // Asked after both runs, so it covers harm done by either of them.
  if (row.left_alone) {
    row.left_alone(*this);
  }
}

namespace {

TEST_F(BrokenBoardTest, TheControlFileAndTheProgressLine) {
  const std::string good = BoardLines{}.File();
  // Cut at the last "cyan" of the default control file, where its 13th line starts, which leaves
  // twelve lines complete with their line ends.
  const std::string twelve_lines = good.substr(0, good.rfind("cyan"));
  BoardLines wide_progress;
  // One byte too many for a screen line: "Creating " is 9 bytes, the name 66 and " in OUT" 7,
  // which makes 82 against the limit of 81.
  wide_progress.graph_file_name = std::string(66, 'g');
  const BrokenBoard rows[] = {
      {"no control file",
       {},
       [](BrokenBoardTest& board) { fs::remove(board.Path("KORVA.CTL")); },
       kBanner + kErrorLines,
       "cannot open the control file korva.ctl: No such file or directory (korva runs in the "
       "board's folder, the one that holds KORVA.CTL)",
       "cannot open the control file korva.ctl: " + WindowsError(2) +
           " (korva runs in the board's folder, the one that holds KORVA.CTL)",
       Hosts::kBoth},
      {"a control file that is a directory",
       {},
       [](BrokenBoardTest& board) {
         // The laid-out file has to go first, as a folder cannot be made under a name that a file
         // holds.
         fs::remove(board.Path("KORVA.CTL"));
         board.MakeDirectory("KORVA.CTL");
       },
       kBanner + kErrorLines,
       "the control file KORVA.CTL is not a regular file",
       "the control file korva.ctl is not a regular file",
       Hosts::kBoth},
      {"an empty control file",
       {},
       [](BrokenBoardTest& board) { board.Write("KORVA.CTL", ""); },
       kBanner + kErrorLines,
       "the control file KORVA.CTL is empty",
       "",
       Hosts::kBoth},
      {"a control file of 12 lines",
       {},
       [twelve_lines](BrokenBoardTest& board) { board.Write("KORVA.CTL", twelve_lines); },
       kBanner + kErrorLines,
       "the control file KORVA.CTL ends after line 12 of 13",
       "",
       Hosts::kBoth},
      {"a control file with LF line ends",
       {},
       [good](BrokenBoardTest& board) { board.Write("KORVA.CTL", WithoutCarriageReturns(good)); },
       kBanner + kErrorLines,
       "the control file KORVA.CTL ends after line 1 of 13; its lines end in LF alone, and "
       "korva needs CR LF: convert them (unix2dos KORVA.CTL, or sed -i 's/\\r*$/\\r/' "
       "KORVA.CTL)",
       "",
       Hosts::kBoth},
      {"a progress line of 82 bytes", wide_progress, kNothing, kBanner + kErrorLines,
       "the progress line \"Creating " + std::string(66, 'G') +
           " in OUT\" is 82 bytes, more than the 81 a screen line holds: shorten the graph file "
           "name (line 1 of KORVA.CTL) or the graph directory (line 2)",
       "", Hosts::kBoth},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

TEST_F(BrokenBoardTest, TheCallLogAndTheBars) {
  std::array<int, 24> too_many{};
  // The array counts hours from 0 and the reason from 1, so index 13 is reported as hour 14. The
  // count is the smallest that fails, one above 32767; the other hours stay at zero.
  too_many[13] = 32768;
  BoardLines wide_name;
  // One byte above the 81 that a graph line holds.
  wide_name.board_name = std::string(82, 'n');
  BoardLines no_bar;
  // The reason expected for this row names the line of the control file to mend, not the bare
  // "repeat of an empty text" that RepeatText throws for an empty glyph.
  no_bar.bar_glyph = "";
  const BrokenBoard rows[] = {
      {"no call log",
       {},
       [](BrokenBoardTest& board) { fs::remove(board.Path("logs/gt.log")); },
       kUpToTheLog + kErrorLines,
       "cannot open the call log logs/gt.log: No such file or directory (line 3 of KORVA.CTL "
       "names its directory)",
       "cannot open the call log logs\\gt.log: " + WindowsError(2) +
           " (line 3 of KORVA.CTL names its directory)",
       Hosts::kBoth},
      {"a call log that is a directory",
       {},
       [](BrokenBoardTest& board) {
         fs::remove(board.Path("logs/gt.log"));
         board.MakeDirectory("logs/gt.log");
       },
       kUpToTheLog + kErrorLines,
       "the call log logs/gt.log is not a regular file",
       "the call log logs\\gt.log is not a regular file",
       Hosts::kBoth},
      {"32768 calls in one hour",
       {},
       [too_many](BrokenBoardTest& board) { board.Write("logs/gt.log", LogWithTally(too_many)); },
       kUpToTheLog + kErrorLines,
       "hour 14 (2 P.M.) of today has 32768 answered calls in the call log, more than the "
       "32767 a bar can count",
       "",
       Hosts::kBoth},
      {"an empty bar character", no_bar, kNothing, kUpToTheLog + kErrorLines,
       "the bar character (line 7 of KORVA.CTL) is empty", "", Hosts::kBoth},
      {"a board name of 82 bytes", wide_name, kNothing, kUpToTheLog + kErrorLines,
       "the board name (line 4 of KORVA.CTL) is 82 bytes, more than the 81 a graph line holds", "",
       Hosts::kBoth},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

TEST_F(BrokenBoardTest, TheGraphDirectory) {
  BoardLines plain_missing_directory;
  plain_missing_directory.graph_directory = "nosuch";
  BoardLines missing_directory;
  // The tab shows up in two forms: the progress line on standard output carries the byte itself,
  // while the reason writes it as \t, which keeps standard error readable as one line. Windows
  // allows no tab in a file name, hence a POSIX row.
  missing_directory.graph_directory = "no\tsuch";
  const BrokenBoard rows[] = {
      {"no graph directory", plain_missing_directory,
       [](BrokenBoardTest& board) { fs::remove_all(board.Path("nosuch")); },
       kBanner + ProgressLine("Creating GRAPH.TXT in NOSUCH", 26) + kErrorLines,
       "the graph directory nosuch (line 2 of KORVA.CTL) cannot be used: No such file or "
       "directory",
       "the graph directory nosuch (line 2 of KORVA.CTL) cannot be used: " + WindowsError(2),
       Hosts::kBoth},
      {"no graph directory, its name holding a tab", missing_directory,
       [](BrokenBoardTest& board) { fs::remove_all(board.Path("no\tsuch")); },
       kBanner + ProgressLine("Creating GRAPH.TXT in NO\tSUCH", 26) + kErrorLines,
       "the graph directory no\\tsuch (line 2 of KORVA.CTL) cannot be used: No such file or "
       "directory",
       "", Hosts::kPosixOnly},
      {"a graph directory that is a regular file", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         // The folder made by LayOut gives way to a file of the same name, whose bytes are
         // compared after the runs to show that it was not overwritten.
         fs::remove_all(board.Path("out"));
         board.Write("out", kOldGraph);
       },
       kUpToTheLog + kErrorLines,
       "the graph directory out (line 2 of KORVA.CTL) cannot be used: Not a directory", "",
       Hosts::kPosixOnly, Needs::kNothing,
       [](BrokenBoardTest& board) { EXPECT_EQ(board.Read("out"), kOldGraph); }},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

TEST_F(BrokenBoardTest, AGraphFolderTheRunsUserCannotWrite) {
  // The board is root's, readable by all: korva run as another user reads it whole and
  // draws the graph, then cannot make the new file in the graph folder. (Root may write
  // anywhere, so without root there is no second user to try.)
#ifndef _WIN32
  const BrokenBoard rows[] = {
      // (An old graph there would be refused first: that user may not write it.)
      {"a graph folder the run's user cannot write", GraphAt("out", "graph.txt"), kNothing,
       kUpToTheLog + kErrorLines,
       "cannot make a new file in the graph folder out/: Permission denied (korva replaces "
       "out/graph.txt whole: it writes a new file there and renames it over the old one); " +
           OtherUserNamed() +
           ", the user korva runs as, may not write it: give that user the folder (chown nobody "
           "out/)",
       "", Hosts::kPosixOnly, Needs::kAnotherUser,
       [](BrokenBoardTest& board) {
         // An empty folder also rules out a half-written graph or a trial file left by --check.
         EXPECT_TRUE(fs::is_empty(board.Path("out"))) << "not even the board's lock file";
       }},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
  // Without root the loop above has checked nothing, and the test would count as passed. Skipping
  // here makes that visible in the results.
  if (!RunsOnThisMachine(Needs::kAnotherUser)) {
    GTEST_SKIP() << "a second user needs root, which the tests do not run as here";
  }
#else
  GTEST_SKIP() << "a second user is made on POSIX hosts only";
#endif
}

TEST_F(BrokenBoardTest, ANameInMixedCaseInAFolderKorvaMayNotList) {
  // korva, as another user, may pass through folders of 711 but not list them: a name
  // missing as spelled is tried in upper and in lower case, and only a listing could
  // match another letter case. (KORVA.CTL and GT.LOG there: shared_folder_test.cpp.)
  // The log's row comes first: the board folder stays as the control file's row
  // leaves it. (Windows matches letter case itself.)
#ifndef _WIN32
  const auto only_searched = [](const std::string& path) {
    // These rights replace the old ones and come to 711: the owner keeps everything, while the
    // others get the execute bit alone, which on a folder allows opening a known name but not
    // reading the list of names.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  };
  const BrokenBoard rows[] = {
      {"a call log Gt.Log in a log folder of 711",
       {},
       [only_searched](BrokenBoardTest& board) {
         // "Gt.Log" is neither "GT.LOG" nor "gt.log", so both spellings korva can try without a
         // listing miss it.
         fs::rename(board.Path("logs/gt.log"), board.Path("logs/Gt.Log"));
         only_searched(board.Path("logs"));
       },
       kUpToTheLog + kErrorLines,
       "cannot open the call log logs/gt.log: cannot list the folder logs/ to find gt.log in "
       "another letter case: Permission denied (line 3 of KORVA.CTL names its directory)",
       "",
       Hosts::kPosixOnly,
       Needs::kAnotherUser,
       [](BrokenBoardTest& board) { EXPECT_TRUE(fs::is_empty(board.Path("out"))); }},
      {"a control file Korva.Ctl in a board folder of 711",
       {},
       [only_searched](BrokenBoardTest& board) {
         // This spelling is not among the names ExpectBothFail clears, and the board folder keeps
         // its narrowed rights, so a row added after this one would start on a changed board.
         fs::rename(board.Path("KORVA.CTL"), board.Path("Korva.Ctl"));
         only_searched(board.Path("."));
       },
       kBanner + kErrorLines,
       "cannot open the control file korva.ctl: cannot list the current folder to find korva.ctl "
       "in another letter case: Permission denied (korva runs in the board's folder, the one "
       "that holds KORVA.CTL)",
       "",
       Hosts::kPosixOnly,
       Needs::kAnotherUser},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
  if (!RunsOnThisMachine(Needs::kAnotherUser)) {
    GTEST_SKIP() << "a second user needs root, which the tests do not run as here";
  }
#endif
}

#ifndef _WIN32
// A file system of a few files mounted over a folder of the board, as long as it lives.
class SmallFileSystem {
 public:
  // Mounts a tmpfs limited in both bytes and files; 3 files and the default size give the options
  // "size=64k,nr_inodes=3". A mount the host refuses, as it does without the privilege, throws
  // nothing: the caller has to ask Mounted() before relying on it.
  SmallFileSystem(const std::string& folder, int most_files, const char* size = "64k",
                  unsigned long flags = 0)
      : folder_(folder) {
    const std::string options =
        std::string("size=") + size + ",nr_inodes=" + std::to_string(most_files);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    // Unmounting after a failed mount could take away a file system that this object did not put
    // there.
    if (mounted_) {
      // MNT_DETACH takes the mount out of the folder tree at once even if something still has a
      // file open on it, where a plain unmount would fail as busy.
      umount2(folder_.c_str(), MNT_DETACH);
    }
  }
  // A copy would unmount the same folder a second time. With copying deleted there is no move
  // either, so the tests build the object in place with optional's emplace.
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};
#endif

TEST_F(BrokenBoardTest, AGraphFolderWithNoRoomForANewFile) {
#ifndef _WIN32
  // The folder's rights allow a new file, but its file system has no room for one: only
  // making a file there tells. Three files: the folder itself, the old graph, one more.
  MakeDirectory("probe");
  // The probe lives only for this condition: the temporary is destroyed at its end and unmounts
  // "probe" again, whichever way the answer goes.
  if (!SmallFileSystem(Path("probe"), 3).Mounted()) {
    GTEST_SKIP() << "this machine lets the tests mount no file system";
  }
  // Held outside the row because the mount is made inside arrange but has to last through the
  // check, the run and left_alone.
  std::optional<SmallFileSystem> out;
  const BrokenBoard row = {
      "a graph folder with no room for a new file",
      GraphAt("out", "graph.txt"),
      [&out](BrokenBoardTest& board) {
        // Mounted here and not before ExpectBothFail, which first clears and lays out "out". The
        // mount hides what LayOut put in the folder, so the old graph is written again on the new
        // file system.
        out.emplace(board.Path("out"), 3);
        // A failed ASSERT leaves only this lambda; ExpectBothFail carries on and the test is
        // marked as failed.
        ASSERT_TRUE(out->Mounted());
        board.Write("out/graph.txt", kOldGraph);
        // Takes the last of the three places, after the folder itself and graph.txt, so the next
        // file made there fails with "No space left on device".
        board.Write("out/filler", "");
      },
      kUpToTheLog + kErrorLines,
      "cannot make a new file in the graph folder out/: No space left on device (korva replaces "
      "out/graph.txt whole: it writes a new file there and renames it over the old one)",
      "",
      Hosts::kPosixOnly,
      Needs::kNothing,
      [](BrokenBoardTest& board) { EXPECT_EQ(board.Read("out/graph.txt"), kOldGraph); }};
  ExpectBothFail(row);
  // Must come before the next ExpectBothFail, whose remove_all of "out" would throw on a folder
  // that is still a mount point.
  out.reset();
  // Files enough, but no block left: a new file could be made and never written. The
  // check's trial file, which needs no block, would pass; the folder's file system
  // tells it.
  std::optional<SmallFileSystem> full;
  const BrokenBoard no_block = {
      "a graph folder whose file system has no free block",
      GraphAt("out", "graph.txt"),
      [&full](BrokenBoardTest& board) {
        // Here bytes run out and not files: 8k is two blocks of 4096, one for the old graph and
        // one for the filler, while 100 files leave plenty of names to spare.
        full.emplace(board.Path("out"), 100, "8k");
        ASSERT_TRUE(full->Mounted());
        board.Write("out/graph.txt", kOldGraph);
        board.Write("out/filler", std::string(4096, 'x'));
      },
      kUpToTheLog + kErrorLines,
      "cannot make a new file in the graph folder out/: No space left on device (korva replaces "
      "out/graph.txt whole: it writes a new file there and renames it over the old one)",
      "",
      Hosts::kPosixOnly,
      Needs::kNothing,
      [](BrokenBoardTest& board) { EXPECT_EQ(board.Read("out/graph.txt"), kOldGraph); }};
  ExpectBothFail(no_block);
  full.reset();
  // Started by systemd (INVOCATION_ID is its), a read-only graph folder is most likely
  // one the unit was not given: the reason says how to give it.
  std::optional<SmallFileSystem> read_only;
  // INVOCATION_ID in the row's environment is what makes korva add the advice about
  // ReadWritePaths=. The kNothing before it only fills the place of left_alone, since the fields
  // are given in order.
  const BrokenBoard unit_without_the_folder = {
      "a read-only graph folder under systemd",
      GraphAt("out", "graph.txt"),
      [&read_only](BrokenBoardTest& board) {
        // Read-only from the start, so unlike the rows above this one can put no old graph in the
        // folder.
        read_only.emplace(board.Path("out"), 100, "64k", MS_RDONLY);
        ASSERT_TRUE(read_only->Mounted());
      },
      kUpToTheLog + kErrorLines,
      "cannot make a new file in the graph folder out/: Read-only file system (korva replaces "
      "out/graph.txt whole: it writes a new file there and renames it over the old one); korva "
      "runs in a systemd unit here, which may write only the folders its ReadWritePaths= "
      "names: let it write this one (systemctl edit the unit, and add [Service] "
      "ReadWritePaths=" +
          fs::canonical(Path("")).string() + "/out)",
      "",
      Hosts::kPosixOnly,
      Needs::kNothing,
      kNothing,
      {{"INVOCATION_ID", "0123456789abcdef0123456789abcdef"}}};
  // No reset is needed after the last row: read_only unmounts as the test body ends, before the
  // fixture is torn down.
  ExpectBothFail(unit_without_the_folder);
#else
  GTEST_SKIP() << "a file system of a few files is mounted on POSIX hosts only";
#endif
}

TEST_F(BrokenBoardTest, TheDisplayAndTheColourCopy) {
  // Serves twice: as the text the display prints when only the colour copy fails, and as the
  // content that out/graph.txt must then have.
  const std::string graph = Golden("rusty_modem.txt");
  BoardLines long_command;
  // "type out\graph.txt" is 18 bytes, and the 120 spaces bring the command to 138, above the limit
  // of 124. The spaces belong to the file name and so count in full.
  long_command.graph_file_name = "graph.txt" + std::string(120, ' ');
  BoardLines short_colour_name;
  // Three bytes, one fewer than the four that ".CBS" replaces. Only the copy needs that cut, so
  // the row still expects the plain graph to be shown before the failure.
  short_colour_name.graph_file_name = "a.b";
  short_colour_name.colour_option = "yes";
  BoardLines percent_name;
  // The Windows interpreter expands % even between quotes, so this name cannot be passed to it
  // literally. The row expects the failure before any graph is shown.
  percent_name.graph_file_name = "gr%ph.txt";
  // The expected output tells how far each run gets: the rows whose display fails stop at
  // kUpToTheDisplay, and those where only the colour copy fails have the graph after it. The
  // interpreter rows choose their interpreter through COMSPEC in the environment.
  const BrokenBoard rows[] = {
      {"a display command of 138 bytes", long_command, kNothing, kUpToTheDisplay + kErrorLines,
       "the display command \"type out\\graph.txt" + std::string(120, ' ') +
           "\" is 138 bytes, more than the 124 the interpreter takes: shorten the graph file "
           "name (line 1 of KORVA.CTL) or the graph directory (line 2)",
       "", Hosts::kPosixOnly},
      {"an interpreter that cannot start",
       {},
       kNothing,
       kUpToTheDisplay + kErrorLines,
       "cannot start /no/such/interpreter: No such file or directory",
       "",
       Hosts::kPosixOnly,
       Needs::kFailedStartReported,
       {},
       {{"COMSPEC", "/no/such/interpreter"}}},
      {"an interpreter that is a folder",
       {},
       kNothing,
       kUpToTheDisplay + kErrorLines,
       "cannot start " + Path("out") + ": Permission denied",
       "",
       Hosts::kPosixOnly,
       Needs::kFailedStartReported,
       {},
       {{"COMSPEC", Path("out")}}},
      {"an interpreter that may not be run",
       {},
       [](BrokenBoardTest& board) { board.Write("sh", "#!/bin/sh\n"); },
       kUpToTheDisplay + kErrorLines,
       "cannot start " + Path("sh") + ": Permission denied",
       "",
       Hosts::kPosixOnly,
       Needs::kFailedStartReported,
       {},
       {{"COMSPEC", Path("sh")}}},
      {"an interpreter that Windows cannot find",
       {},
       kNothing,
       kUpToTheDisplay + kErrorLines,
       "",
       "cannot start C:\\no\\such\\interpreter.exe: " + WindowsError(3),
       Hosts::kWindowsOnly,
       Needs::kNothing,
       {},
       {{"COMSPEC", "C:\\no\\such\\interpreter.exe"}}},
      {"a folder in the colour copy's place", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) { board.MakeDirectory("out/graph.CBS"); },
       kUpToTheDisplay + graph + kErrorLines,
       "the graph file out/graph.CBS is a directory, not a regular file",
       "the graph file out\\graph.CBS is a folder", Hosts::kBoth, Needs::kNothing,
       [graph](BrokenBoardTest& board) {
         // The run ends with status 1, yet the plain graph, finished before the colour copy was
         // tried, has to stay in place and whole.
         EXPECT_EQ(board.Read("out/graph.txt"), graph);
         EXPECT_TRUE(fs::is_empty(board.Path("out/graph.CBS")));
       }},
      {"a colour file name too short to cut", short_colour_name, kNothing,
       kBanner + ProgressLine("Creating A.B in OUT", 30) + kTwoEmptyLines + graph + kErrorLines,
       "the graph file name \"a.b\" (line 1 of KORVA.CTL) is too short to name the colour copy: "
       "a name holding a \".\" needs at least 4 bytes, as the last 4 give way to \".CBS\"",
       "", Hosts::kBoth},
      {"a path the interpreter cannot take as data", percent_name, kNothing,
       kBanner + ProgressLine("Creating GR%PH.TXT in OUT", 28) + kTwoEmptyLines + kErrorLines, "",
       "a path the interpreter cannot take as data: out\\gr%ph.txt", Hosts::kWindowsOnly},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

}  // namespace
}  // namespace korva::testing
