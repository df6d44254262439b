// The broken boards of links korva does not follow (see broken_board.h): another
// user's, one behind a link of korva's own, one of several names, and, run as root,
// root's in a folder others may write.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "e2e/broken_board.h"
#include "support/host.h"
#include "support/scratch_board.h"
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include "support/fault_process.h"  // kOtherUser, OtherUserNamed
#endif

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// A file or link given to another user, where one of korva's own would be taken.
BrokenBoardTest::Arrange GivenToAnotherUser(const std::string& relative) {
  return [relative](BrokenBoardTest& board) {
    ASSERT_EQ(lchown(board.Path(relative).c_str(), kOtherUser, kOtherUser), 0);
  };
}

// A second name for the link at `relative` itself, as anyone may make of a link they
// can see (where the system does not protect hard links, of anyone's).
BrokenBoardTest::Arrange SecondNameOfTheLink(const std::string& relative,
                                             const std::string& second) {
  return [relative, second](BrokenBoardTest& board) {
    ASSERT_EQ(
        linkat(AT_FDCWD, board.Path(relative).c_str(), AT_FDCWD, board.Path(second).c_str(), 0), 0);
  };
}

// The arrangements of a row, one after the other.
BrokenBoardTest::Arrange Both(BrokenBoardTest::Arrange first, BrokenBoardTest::Arrange second) {
  return [first, second](BrokenBoardTest& board) {
    first(board);
    second(board);
  };
}

// A board whose call log is in `directory`.
BoardLines LogsAt(const std::string& directory) {
  BoardLines lines;
  lines.log_directory = directory;
  return lines;
}

// korva's own link at `relative` to `target`.
BrokenBoardTest::Arrange OwnLink(const std::string& target, const std::string& relative) {
  return [target, relative](BrokenBoardTest& board) {
    fs::create_symlink(target, board.Path(relative));
  };
}
#endif

TEST_F(BrokenBoardTest, ALinkKorvaDoesNotFollow) {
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
       "the graph file out/graph.txt is a symbolic link owned by " + OtherUserNamed() +
           ", which korva does not follow",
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
       "the directory out/ is a symbolic link owned by " + OtherUserNamed() +
           ", which korva does not follow",
       "", Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) { EXPECT_TRUE(fs::is_empty(board.Path("elsewhere"))); }},
      // Every link of a folder's path is read and its target walked under the same
      // rule, not only the first: korva's own link may lead through another user's.
      {"another user's link behind a link of korva's own", GraphAt("graphs", "graph.txt"),
       [](BrokenBoardTest& board) {
         fs::remove_all(board.Path("graphs"));
         board.MakeDirectory("elsewhere");
         board.MakeDirectory("pub");
         OwnLink("pub/bbs", "graphs")(board);
         OwnLink("../elsewhere", "pub/bbs")(board);
         GivenToAnotherUser("pub/bbs")(board);
       },
       kBanner + ProgressLine("Creating GRAPH.TXT in GRAPHS", 26) + kErrorLines,
       "the directory pub/bbs/ is a symbolic link owned by " + OtherUserNamed() +
           ", which korva does not follow",
       "", Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) { EXPECT_TRUE(fs::is_empty(board.Path("elsewhere"))); }},
      {"a link of korva's own with a second name as the graph directory",
       GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         fs::remove_all(board.Path("out"));
         board.MakeDirectory("elsewhere");
         OwnLink("elsewhere", "out")(board);
         SecondNameOfTheLink("out", "also-out")(board);
       },
       kUpToTheLog + kErrorLines,
       "the directory out/ is a symbolic link with 2 names (hard links), which korva does not "
       "follow",
       "", Hosts::kPosixOnly, Needs::kNothing,
       [](BrokenBoardTest& board) { EXPECT_TRUE(fs::is_empty(board.Path("elsewhere"))); }},
      {"a link of korva's own with a second name as the graph file", GraphAt("out", "graph.txt"),
       Both(
           [](BrokenBoardTest& board) {
             board.MakeDirectory("elsewhere");
             board.Write("elsewhere/target.txt", kOldGraph);
             OwnLink("../elsewhere/target.txt", "out/graph.txt")(board);
           },
           SecondNameOfTheLink("out/graph.txt", "out/bulletin.txt")),
       kUpToTheLog + kErrorLines,
       "the graph file out/graph.txt is a symbolic link with 2 names (hard links), which korva "
       "does not follow",
       "", Hosts::kPosixOnly, Needs::kNothing,
       [](BrokenBoardTest& board) { EXPECT_EQ(board.Read("elsewhere/target.txt"), kOldGraph); }},
      // A user who may write the folder could have moved there a link of root's from
      // anywhere.
      {"a link of root's as the graph file in a folder others may write, run as root",
       GraphAt("out", "graph.txt"),
       [](BrokenBoardTest& board) {
         fs::permissions(board.Path("out"), fs::perms::all | fs::perms::sticky_bit);
         board.MakeDirectory("elsewhere");
         board.Write("elsewhere/target.txt", kOldGraph);
         OwnLink("../elsewhere/target.txt", "out/graph.txt")(board);
       },
       kUpToTheLog + kErrorLines,
       "the graph file out/graph.txt is a symbolic link in a folder that users other than root "
       "may write, which korva run as root does not follow",
       "", Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) { EXPECT_EQ(board.Read("elsewhere/target.txt"), kOldGraph); }},
      // The same for a folder: that user could rename one of root's links there over
      // another, and send the graphs and the board's lock into a folder only root may
      // enter.
      {"a link of root's as the graph directory in a folder another user owns, run as root",
       GraphAt("pub/out", "graph.txt"),
       [](BrokenBoardTest& board) {
         fs::remove_all(board.Path("pub/out"));
         board.MakeDirectory("elsewhere");
         OwnLink("../elsewhere", "pub/out")(board);
         GivenToAnotherUser("pub")(board);
       },
       kBanner + ProgressLine("Creating GRAPH.TXT in PUB/OUT", 26) + kErrorLines,
       "the directory pub/out/ is a symbolic link in a folder that users other than root may "
       "write, which korva run as root does not follow",
       "", Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) { EXPECT_TRUE(fs::is_empty(board.Path("elsewhere"))); }},
      {"a link of root's behind a link of korva's own, in a folder others may write, run as root",
       GraphAt("graphs", "graph.txt"),
       [](BrokenBoardTest& board) {
         fs::remove_all(board.Path("graphs"));
         board.MakeDirectory("elsewhere");
         board.MakeDirectory("pub");
         fs::permissions(board.Path("pub"), fs::perms::all | fs::perms::sticky_bit);
         OwnLink("pub/bbs", "graphs")(board);
         OwnLink("../elsewhere", "pub/bbs")(board);
       },
       kBanner + ProgressLine("Creating GRAPH.TXT in GRAPHS", 26) + kErrorLines,
       "the directory pub/bbs/ is a symbolic link in a folder that users other than root may "
       "write, which korva run as root does not follow",
       "", Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) { EXPECT_TRUE(fs::is_empty(board.Path("elsewhere"))); }},
      // Every walk, not only the graphs': the call log's folder too.
      {"a link of root's as the log directory in a folder others may write, run as root",
       LogsAt("pub/logs"),
       [](BrokenBoardTest& board) {
         fs::rename(board.Path("pub/logs"), board.Path("elsewhere"));
         fs::permissions(board.Path("pub"), fs::perms::all);
         OwnLink("../elsewhere", "pub/logs")(board);
       },
       kUpToTheLog + kErrorLines,
       "the directory pub/logs/ is a symbolic link in a folder that users other than root may "
       "write, which korva run as root does not follow",
       "", Hosts::kPosixOnly, Needs::kRoot,
       [](BrokenBoardTest& board) {
         EXPECT_EQ(board.EntriesOf("out"), std::vector<std::string>{kLockFile});
       }},
  };
  for (const auto& row : rows) {
    ExpectBothFail(row);
  }
#endif
}

}  // namespace
}  // namespace korva::testing
