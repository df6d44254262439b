// The broken boards of the graph file (see broken_board.h): no regular file, one of
// the run's inputs, a file not the run's to replace, and the board's lock file.
// (Links: broken_link_test.cpp.)

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "e2e/broken_board.h"
#include "support/host.h"
#include "support/scratch_board.h"
#ifndef _WIN32
#include <unistd.h>

#include "support/fault_process.h"  // MakeNamedPipe, kOtherUser
#endif

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// A POSIX device, /dev/`name`, as the graph file. A run that may write /dev makes the
// board's lock file there, which the row removes again if it was not there before.
BrokenBoardTest::BrokenBoard DeviceFile(const std::string& name, const std::string& progress) {
  const std::string lock_file = "/dev/" + kLockFile;
  const auto made_by_the_run = std::make_shared<bool>(false);
  return {
      "a device as the graph file",
      GraphAt("/dev", name),
      [lock_file, made_by_the_run](BrokenBoardTest&) { *made_by_the_run = !fs::exists(lock_file); },
      kBanner + progress + kErrorLines,
      "the graph file /dev/" + name + " is a character device, not a regular file",
      "",
      Hosts::kPosixOnly,
      Needs::kHostDevices,
      [name, lock_file, made_by_the_run](BrokenBoardTest&) {
        EXPECT_TRUE(fs::is_character_file("/dev/" + name));
        EXPECT_FALSE(fs::exists("/dev/" + name + ".CBS"));
        if (*made_by_the_run) {
          std::error_code ignored;
          fs::remove(lock_file, ignored);
        }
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
            EXPECT_EQ(board.EntriesOf("out"), std::vector<std::string>{kLockFile})
                << "nothing written in out but the board's lock file";
          }};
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
       [](BrokenBoardTest& board) { EXPECT_EQ(board.EntriesOf("out"), kLockFileAndGraph); }},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

#ifndef _WIN32
// A file given to another user, where one of korva's own would be taken.
BrokenBoardTest::Arrange GivenToAnotherUser(const std::string& relative) {
  return [relative](BrokenBoardTest& board) {
    ASSERT_EQ(lchown(board.Path(relative).c_str(), kOtherUser, kOtherUser), 0);
  };
}
#endif

TEST_F(BrokenBoardTest, AGraphFileThatIsNotTheRunsToReplace) {
  const auto old_graph_kept = [](BrokenBoardTest& board) {
    EXPECT_EQ(board.Read("out/graph.txt"), kOldGraph);
    EXPECT_FALSE(fs::exists(board.Path("out/graph.CBS")));
  };
  std::vector<BrokenBoard> rows = {
      // Its other names would go on showing the old graph.
      {"a graph file with a second name", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         board.Write("out/graph.txt", kOldGraph);
         fs::create_hard_link(board.Path("out/graph.txt"), board.Path("out/bulletin.txt"));
       },
       kUpToTheLog + kErrorLines,
       "the graph file out/graph.txt has 2 names (hard links), and its other names would keep "
       "the old graph",
       "the graph file out\\graph.txt has 2 names (hard links), and its other names would keep "
       "the old graph",
       Hosts::kBoth, Needs::kNothing,
       [old_graph_kept](BrokenBoardTest& board) {
         old_graph_kept(board);
         EXPECT_EQ(board.Read("out/bulletin.txt"), kOldGraph);
       }},
      {"a graph file named like the board's lock file", GraphAt("out", ".KORVA.lock"), kNothing,
       kBanner + ProgressLine("Creating .KORVA.LOCK in OUT", 26) + kErrorLines,
       "the graph file name \".KORVA.lock\" (line 1 of KORVA.CTL) is the name of the board's lock "
       "file, which korva keeps in the graph directory",
       "", Hosts::kBoth},
      // A second name of the lock file could be anyone's, in a folder anyone may write.
      {"a lock file of two names", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         board.Write("out/" + kLockFile, "");
         fs::create_hard_link(board.Path("out/" + kLockFile), board.Path("out/also-the-lock"));
       },
       kUpToTheLog + kErrorLines,
       "the board's lock file out/.korva.lock has 2 names (hard links), so another name of it "
       "could be anyone's: remove it (rm out/.korva.lock), and the next run makes a new one",
       "the board's lock file out\\.korva.lock has 2 names (hard links), so another name of it "
       "could be anyone's: remove it (del out\\.korva.lock)",
       Hosts::kBoth},
      {"a lock file that is a directory", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) { board.MakeDirectory("out/" + kLockFile); },
       kUpToTheLog + kErrorLines,
       "the board's lock file out/.korva.lock is a directory, not a regular file",
       "cannot open the board's lock file out\\.korva.lock: Access denied (Windows error 5)",
       Hosts::kBoth},
  };
#ifndef _WIN32
  const std::vector<BrokenBoard> other_users = {
      // Whoever may write the folder could put a link to anything there.
      {"a lock file that is a symbolic link", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         board.Write("out/the-lock", "");
         fs::create_symlink("the-lock", board.Path("out/" + kLockFile));
       },
       kUpToTheLog + kErrorLines,
       "the board's lock file out/.korva.lock is a symbolic link, which korva does not follow "
       "for its lock",
       "", Hosts::kPosixOnly},
      // A sysop's first run as root, before korva gave root's lock files to the board's
      // user: the board's own runs cannot open it, and are told why and what to do.
      {"root's lock file in a folder the board's user may write", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         board.Write("out/" + kLockFile, "");
         fs::permissions(board.Path("out/" + kLockFile),
                         fs::perms::owner_read | fs::perms::owner_write);
         ASSERT_EQ(chown(board.Path("out").c_str(), 0, kOtherUser), 0);
         fs::permissions(board.Path("out"), fs::perms::owner_all | fs::perms::group_all |
                                                fs::perms::others_read | fs::perms::others_exec);
       },
       kUpToTheLog + kErrorLines,
       "cannot open the board's lock file out/.korva.lock: Permission denied; it belongs to root "
       "(uid 0), and korva runs as nobody (uid 65534): remove it (rm out/.korva.lock), or give "
       "it to korva's user (chown nobody out/.korva.lock)",
       "", Hosts::kPosixOnly, Needs::kAnotherUser},
      // Replaced by a rename, a graph file is not written to; but one the user may not
      // write is not that user's to replace, whoever may write its folder.
      {"a graph file the user may not write, in a folder the user may", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         board.Write("out/graph.txt", kOldGraph);
         GivenToAnotherUser("out")(board);
       },
       kUpToTheLog + kErrorLines,
       OtherUserNamed() +
           ", the user korva runs as, may not write the graph file out/graph.txt: Permission "
           "denied; it belongs to root (uid 0): give it to that user (chown nobody "
           "out/graph.txt), or remove it",
       "", Hosts::kPosixOnly, Needs::kAnotherUser, old_graph_kept},
      // Anyone else's lock file could be held by them for ever.
      {"another user's lock file", GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         board.Write("out/" + kLockFile, "");
         GivenToAnotherUser("out/" + kLockFile)(board);
       },
       kUpToTheLog + kErrorLines,
       "the board's lock file out/.korva.lock belongs to nobody (uid 65534), who could hold the "
       "board for ever: korva locks only a file of its own user, root (uid 0), or of the "
       "folder's owner; remove it (rm out/.korva.lock), or give it to korva's user (chown root "
       "out/.korva.lock)",
       "", Hosts::kPosixOnly, Needs::kRoot},
  };
  rows.insert(rows.end(), other_users.begin(), other_users.end());
#endif
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
}

}  // namespace
}  // namespace korva::testing
