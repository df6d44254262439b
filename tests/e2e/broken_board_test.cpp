// Every way a run can fail, each a broken board in one table: the run's standard
// output stays the banner, what came before the failure and the two error lines, and
// standard error holds exactly one line that names the cause; the run leaves its
// inputs, and the graph files it did not get to, as they were. `korva --check` on the
// same board gives the very same reason line and exit status, and changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/host.h"
#include "support/scratch_board.h"
#ifdef _WIN32
#include "platform/win32_files.h"  // ErrorText
#else
#include <sys/mount.h>
#include <unistd.h>

#include "support/fault_process.h"  // MakeNamedPipe
#endif

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHostLineEnd = kWindowsHost ? "\r\n" : "\n";

// The host's own words for a Windows error, as korva's reasons give them after the
// number; none on POSIX hosts.
std::string WindowsError(unsigned long error) {
#ifdef _WIN32
  return ErrorText(error);
#else
  (void)error;
  return "";
#endif
}

// What a row needs of the machine beyond a board of its own.
enum class Needs {
  kNothing,
  kHostDevices,          // paths walked from "/", such as /dev/zero
  kFailedStartReported,  // an interpreter's failed start that korva hears of
  kRoot,                 // links given to another user
  kAnotherUser,          // korva run as user 65534, which only root can start it as
};

// The user korva runs as for the rows that need another: one who owns nothing of the
// board, nor may write in it.
constexpr int kAnotherUid = 65534;

class BrokenBoardTest : public ScratchBoard {
 public:
  using ScratchBoard::EntriesOf;
  using ScratchBoard::MakeDirectory;
  using ScratchBoard::Path;
  using ScratchBoard::Read;
  using ScratchBoard::Write;

  using Arrange = std::function<void(BrokenBoardTest&)>;

  struct BrokenBoard {
    const char* what;
    BoardLines lines;
    Arrange arrange;
    std::string output;          // standard output of the run
    std::string reason;          // the reason line's reason, on POSIX hosts
    std::string windows_reason;  // where Windows says it otherwise
    Hosts hosts;
    Needs needs = Needs::kNothing;
    Arrange left_alone = {};  // what the run must have left as it was
    std::vector<EnvironmentChange> environment = {};
  };

  // Runs --check, then a run, on the board of the row.
  void ExpectBothFail(const BrokenBoard& row);

 private:
  // korva with these arguments, as the user the row needs.
  Outcome RunFor(const BrokenBoard& row, const std::vector<std::string>& arguments) const;
};

Outcome BrokenBoardTest::RunFor(const BrokenBoard& row,
                                const std::vector<std::string>& arguments) const {
#ifndef _WIN32
  if (row.needs == Needs::kAnotherUser) {
    ParentState as_another_user;
    as_another_user.user = kAnotherUid;
    return RunKorvaWithFaults(board_, row.environment, StandardOutput::kCaptured, 0,
                              as_another_user, arguments);
  }
#endif
  return RunWith(arguments, row.environment);
}

bool RunsOnThisMachine(Needs needs) {
#ifdef _WIN32
  const bool root = false;
#else
  const bool root = geteuid() == 0;
#endif
  switch (needs) {
    case Needs::kHostDevices:
    case Needs::kFailedStartReported:
      return !kUnderUserModeEmulator;  // support/host.h says why
    case Needs::kRoot:
    case Needs::kAnotherUser:
      return root;
    default:
      return true;
  }
}

void BrokenBoardTest::ExpectBothFail(const BrokenBoard& row) {
  if (!RunsHere(row.hosts) || !RunsOnThisMachine(row.needs)) {
    return;
  }
  SCOPED_TRACE(row.what);
  for (const char* left_over : {"out", "KORVA.CTL", "logs", "nosuch", "elsewhere"}) {
    fs::remove_all(Path(left_over));
  }
  LayOut(row.lines, LogWithTally(kRustyModemCalls));
  if (row.arrange) {
    row.arrange(*this);
  }
  const std::string reason =
      kWindowsHost && !row.windows_reason.empty() ? row.windows_reason : row.reason;
  const std::string reason_line = "korva: " + reason + kHostLineEnd;

  AgeBoard();
  const auto before = BoardTree();
  const Outcome check = RunFor(row, {"--check"});
  EXPECT_EQ(BoardTree(), before) << "--check changed the board";
  EXPECT_EQ(check.standard_error, reason_line);
  EXPECT_EQ(check.exit_status, 1);
  const std::string verdict = "A run would fail: the reason is on standard error." + kHostLineEnd;
  EXPECT_EQ(check.standard_output.substr(check.standard_output.size() -
                                         std::min(verdict.size(), check.standard_output.size())),
            verdict);

  const Outcome run = KeepingInputs(row.lines.log_directory, [&] { return RunFor(row, {}); });
  EXPECT_EQ(run.standard_output, row.output);
  EXPECT_EQ(run.standard_error, reason_line);
  EXPECT_EQ(run.exit_status, 1);
  if (row.left_alone) {
    row.left_alone(*this);
  }
}

// A board whose graph goes to `directory`/`name`, the colour copy asked for.
BoardLines GraphAt(const std::string& directory, const std::string& name) {
  BoardLines lines;
  lines.graph_directory = directory;
  lines.graph_file_name = name;
  lines.colour_option = "yes";
  return lines;
}

const BrokenBoardTest::Arrange kNothing = [](BrokenBoardTest&) {};

TEST_F(BrokenBoardTest, TheControlFileAndTheProgressLine) {
  const std::string good = BoardLines{}.File();
  const std::string twelve_lines = good.substr(0, good.rfind("cyan"));
  BoardLines wide_progress;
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
       "korva needs CR LF",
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
  too_many[13] = 32768;
  BoardLines wide_name;
  wide_name.board_name = std::string(82, 'n');
  BoardLines no_bar;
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

// A POSIX device, /dev/`name`, as the graph file.
BrokenBoardTest::BrokenBoard DeviceFile(const std::string& name, const std::string& progress) {
  return {"a device as the graph file",
          GraphAt("/dev", name),
          kNothing,
          kBanner + progress + kErrorLines,
          "the graph file /dev/" + name + " is a character device, not a regular file",
          "",
          Hosts::kPosixOnly,
          Needs::kHostDevices,
          [name](BrokenBoardTest&) {
            EXPECT_TRUE(fs::is_character_file("/dev/" + name));
            EXPECT_FALSE(fs::exists("/dev/" + name + ".CBS"));
          }};
}

// A graph file that is a link of korva's own user to a device.
BrokenBoardTest::BrokenBoard LinkToDevice(const std::string& device) {
  return {
      "a graph file that is a link to a device",
      GraphAt("out", "graph.txt"),
      [device](BrokenBoardTest& board) { fs::create_symlink(device, board.Path("out/graph.txt")); },
      kUpToTheLog + kErrorLines,
      "the graph file " + device + " is a character device, not a regular file",
      "",
      Hosts::kPosixOnly,
      Needs::kHostDevices,
      [](BrokenBoardTest& board) {
        EXPECT_TRUE(fs::is_symlink(board.Path("out/graph.txt")));
        EXPECT_FALSE(fs::exists(board.Path("out/graph.CBS")));
      }};
}

// A Windows device name as the graph file.
BrokenBoardTest::BrokenBoard DeviceName(const std::string& name, const std::string& progress) {
  return {"a device name as the graph file",
          GraphAt("out", name),
          kNothing,
          kBanner + progress + kErrorLines,
          "",
          "the graph file out\\" + name + " names a device, not a file on a disk",
          Hosts::kWindowsOnly,
          Needs::kNothing,
          [](BrokenBoardTest& board) {
            EXPECT_TRUE(fs::is_empty(board.Path("out"))) << "nothing written in out";
          }};
}

TEST_F(BrokenBoardTest, AGraphFolderTheRunsUserCannotWrite) {
  // The board is root's, readable by all: korva run as another user reads it whole and
  // draws the graph, then cannot make the new file in the graph folder. (Root may write
  // anywhere, so without root there is no second user to try.)
  const BrokenBoard rows[] = {
      {"a graph folder the run's user cannot write", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) { board.Write("out/graph.txt", kOldGraph); },
       kUpToTheLog + kErrorLines, "cannot create the graph file out/graph.txt: Permission denied",
       "", Hosts::kPosixOnly, Needs::kAnotherUser,
       [](BrokenBoardTest& board) {
         EXPECT_EQ(board.Read("out/graph.txt"), kOldGraph);
         EXPECT_EQ(board.EntriesOf("out"), std::vector<std::string>{"graph.txt"});
       }},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
  if (!RunsOnThisMachine(Needs::kAnotherUser)) {
    GTEST_SKIP() << "a second user needs root, which the tests do not run as here";
  }
}

#ifndef _WIN32
// A file system of a few files mounted over a folder of the board, as long as it lives.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& folder, int most_files) : folder_(folder) {
    const std::string options = "size=64k,nr_inodes=" + std::to_string(most_files);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) {
      umount2(folder_.c_str(), MNT_DETACH);
    }
  }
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
  if (!SmallFileSystem(Path("probe"), 3).Mounted()) {
    GTEST_SKIP() << "this machine lets the tests mount no file system";
  }
  std::optional<SmallFileSystem> out;
  const BrokenBoard row = {
      "a graph folder with no room for a new file",
      GraphAt("out", "graph.txt"),
      [&out](BrokenBoardTest& board) {
        out.emplace(board.Path("out"), 3);
        ASSERT_TRUE(out->Mounted());
        board.Write("out/graph.txt", kOldGraph);
        board.Write("out/filler", "");
      },
      kUpToTheLog + kErrorLines,
      "cannot create the graph file out/graph.txt: No space left on device",
      "",
      Hosts::kPosixOnly,
      Needs::kNothing,
      [](BrokenBoardTest& board) { EXPECT_EQ(board.Read("out/graph.txt"), kOldGraph); }};
  ExpectBothFail(row);
#else
  GTEST_SKIP() << "a file system of a few files is mounted on POSIX hosts only";
#endif
}

TEST_F(BrokenBoardTest, AGraphFileThatIsNoRegularFile) {
  const BrokenBoard rows[] = {
      // A device is refused before anything is written: /dev/zero would be shown
      // without end, and /dev/null would pass for a graph written.
      DeviceFile("full", ProgressLine("Creating FULL in /DEV", 30)),
      DeviceFile("zero", ProgressLine("Creating ZERO in /DEV", 30)),
      DeviceFile("null", ProgressLine("Creating NULL in /DEV", 30)),
      LinkToDevice("/dev/zero"),
      LinkToDevice("/dev/null"),
#ifndef _WIN32
      // A pipe would block the run for good, waiting for its other end.
      {"a graph file that is a named pipe", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) { MakeNamedPipe(board.Path("out/graph.txt")); },
       kUpToTheLog + kErrorLines,
       "the graph file out/graph.txt is a named pipe, not a regular file", "", Hosts::kPosixOnly,
       Needs::kNothing,
       [](BrokenBoardTest& board) {
         EXPECT_FALSE(fs::is_regular_file(board.Path("out/graph.txt"))) << "left as it was";
         EXPECT_FALSE(fs::exists(board.Path("out/graph.CBS")));
       }},
#endif
      {"a graph file name that is a directory", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) { board.MakeDirectory("out/graph.txt"); },
       kUpToTheLog + kErrorLines, "the graph file out/graph.txt is a directory, not a regular file",
       "", Hosts::kPosixOnly, Needs::kNothing,
       [](BrokenBoardTest& board) {
         EXPECT_TRUE(fs::is_empty(board.Path("out/graph.txt")));
         EXPECT_FALSE(fs::exists(board.Path("out/graph.CBS")));
       }},
      // Wine, like Windows before 11, takes a device name with an extension for the device.
      DeviceName("NUL", ProgressLine("Creating NUL in OUT", 30)),
      DeviceName("con", ProgressLine("Creating CON in OUT", 30)),
      DeviceName("COM1", ProgressLine("Creating COM1 in OUT", 30)),
      DeviceName("nul.txt", ProgressLine("Creating NUL.TXT in OUT", 28)),
      DeviceName("Aux.log", ProgressLine("Creating AUX.LOG in OUT", 28)),
      DeviceName("LPT1", ProgressLine("Creating LPT1 in OUT", 30)),
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

TEST_F(BrokenBoardTest, AGraphFileThatIsOneOfTheRunsInputs) {
  // Found as the letter-case rule finds them; that the inputs keep their bytes and
  // modification times is checked for every row.
  const BrokenBoard rows[] = {
      {"a graph file that is the call log", GraphAt("logs", "GT.LOG"), kNothing,
       kBanner + ProgressLine("Creating GT.LOG in LOGS", 28) + kErrorLines,
       "the graph file logs/gt.log is the file logs/gt.log that korva reads",
       "the graph file logs\\GT.LOG is the same file as logs\\gt.log, which the run reads",
       Hosts::kBoth, Needs::kNothing,
       [](BrokenBoardTest& board) {
         if (!kWindowsHost) {
           EXPECT_FALSE(fs::exists(board.Path("logs/GT.LOG")));
         }
       }},
      {"a graph file that is the control file", GraphAt(".", "korva.ctl"), kNothing,
       kBanner + ProgressLine("Creating KORVA.CTL in .", 28) + kErrorLines,
       "the graph file ./KORVA.CTL is the file KORVA.CTL that korva reads",
       "the graph file .\\korva.ctl is the same file as korva.ctl, which the run reads",
       Hosts::kBoth, Needs::kNothing,
       [](BrokenBoardTest& board) {
         if (!kWindowsHost) {
           EXPECT_FALSE(fs::exists(board.Path("korva.ctl")));
         }
       }},
      {"a graph file that is a hard link to the call log", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         fs::create_hard_link(board.Path("logs/gt.log"), board.Path("out/graph.txt"));
       },
       kUpToTheLog + kErrorLines,
       "the graph file out/graph.txt is the file logs/gt.log that korva reads", "",
       Hosts::kPosixOnly, Needs::kNothing,
       [](BrokenBoardTest& board) {
         EXPECT_EQ(board.EntriesOf("out"), std::vector<std::string>{"graph.txt"});
       }},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

#ifndef _WIN32
// A link given to another user, where a link of korva's own would be followed.
BrokenBoardTest::Arrange GivenToAnotherUser(const std::string& relative) {
  return [relative](BrokenBoardTest& board) {
    ASSERT_EQ(lchown(board.Path(relative).c_str(), 65534, 65534), 0);
  };
}
#endif

TEST_F(BrokenBoardTest, ALinkOfAnotherUser) {
#ifndef _WIN32
  const BrokenBoard rows[] = {
      {"another user's link as the graph file", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         board.MakeDirectory("elsewhere");
         board.Write("elsewhere/target.txt", kOldGraph);
         fs::create_symlink("../elsewhere/target.txt", board.Path("out/graph.txt"));
         GivenToAnotherUser("out/graph.txt")(board);
       },
       kUpToTheLog + kErrorLines,
       "the graph file out/graph.txt is a symbolic link owned by user 65534, not by the user "
       "korva runs as",
       "", Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) {
         EXPECT_EQ(board.Read("elsewhere/target.txt"), kOldGraph);
         EXPECT_FALSE(fs::exists(board.Path("out/graph.CBS")));
       }},
      {"another user's link as the graph directory", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         fs::remove_all(board.Path("out"));
         board.MakeDirectory("elsewhere");
         fs::create_directory_symlink("elsewhere", board.Path("out"));
         GivenToAnotherUser("out")(board);
       },
       kUpToTheLog + kErrorLines,
       "the directory out/ is a symbolic link owned by user 65534, which korva does not follow", "",
       Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) { EXPECT_TRUE(fs::is_empty(board.Path("elsewhere"))); }},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
#endif
}

TEST_F(BrokenBoardTest, TheDisplayAndTheColourCopy) {
  const std::string graph = Golden("rusty_modem.txt");
  BoardLines long_command;
  long_command.graph_file_name = "graph.txt" + std::string(120, ' ');
  BoardLines short_colour_name;
  short_colour_name.graph_file_name = "a.b";
  short_colour_name.colour_option = "yes";
  BoardLines percent_name;
  percent_name.graph_file_name = "gr%ph.txt";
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
