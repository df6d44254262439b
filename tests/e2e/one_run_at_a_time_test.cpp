// One run at a time in a board: a run waits while another program or another run
// holds the board, and both graph files come from one run, of the control file as it
// is once the run holds the board; a program that only reads the control file cannot
// hold the board; a check says when it waits.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/held_board.h"
#include "support/host.h"
#include "support/korva_process.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

class OneRunAtATimeTest : public ScratchBoard {
 protected:
  bool AppearsWithinAMinute(const std::string& relative) const {
    for (int waited = 0; waited < 600 && !Exists(relative); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Exists(relative);
  }

  // The changes that give a run an interpreter that holds it in its display: it makes
  // the file "held" and waits (a minute at most) until a file "release" appears.
  std::vector<EnvironmentChange> HeldInItsDisplay() const {
    if (kWindowsHost) {
      return {{"COMSPEC", InterpreterStandIn()}, {"KORVA_STAND_IN_HOLD", "1"}};
    }
    Write("holding-interpreter",
          "#!/bin/sh\n: > held\nwaited=0\n"
          "while [ ! -e release ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); "
          "done\n");
    fs::permissions(Path("holding-interpreter"), fs::perms::owner_all);
    return {{"COMSPEC", Path("holding-interpreter")}};
  }
};

TEST_F(OneRunAtATimeTest, ARunWaitsWhileAnotherHoldsTheBoard) {
  BoardLines lines;
  lines.colour_option = "yes";
  LayOut(lines, "");
  // Another program holds the board as korva does: the first run waits for it.
  auto other_program = std::make_unique<HeldBoard>(Path("out/" + kLockFile));
  const StartedRun first = StartKorvaIn(board_, Path("../first.out"), HeldInItsDisplay());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(HasEnded(first));
  EXPECT_FALSE(Exists("out/graph.txt")) << "the run went on while the board was held";
  other_program.reset();

  // Then the first run draws an empty day and is held in its display.
  EXPECT_TRUE(AppearsWithinAMinute("held"));
  EXPECT_EQ(Read("out/graph.txt"), Golden("empty_day.txt"));

  // The second, on a log of many calls, cannot even read the control file meanwhile.
  Write("logs/gt.log", LogWithTally(kRustyModemCalls));
  const StartedRun second = StartKorvaIn(board_, Path("../second.out"));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(HasEnded(second));
  EXPECT_EQ(Read("out/graph.txt"), Golden("empty_day.txt"));

  Write("release", "");
  EXPECT_EQ(EndOfRun(first), 0);
  EXPECT_EQ(EndOfRun(second), 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(Read("out/graph.CBS"), Golden("rusty_modem.CBS")) << "both files of one run";
}

TEST_F(OneRunAtATimeTest, ALockOnTheControlFileHoldsNoRunUp) {
  // Anyone who may read KORVA.CTL may lock it, and an operator's cron line may put
  // `flock KORVA.CTL` around korva: neither is the board's lock.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  const ReadersLock reader(Path("KORVA.CTL"));
  const StartedRun run = StartKorvaIn(board_, Path("../run.out"));
  EXPECT_TRUE(AppearsWithinAMinute("out/graph.txt")) << "the run waited";
  EXPECT_EQ(EndOfRun(run), 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
}

TEST_F(OneRunAtATimeTest, AControlFileSavedByRenameIsReadAsItIsOnceTheBoardIsHeld) {
  // Editors and `sed -i` save KORVA.CTL as a new file renamed over the old one. A run
  // started after that waits for the run that holds the board all the same; a run that
  // waited reads the control file once it holds the board, also where it now names
  // another graph directory (whose lock it takes then). Each run's two graph files
  // come from one reading of it.
  BoardLines first;
  first.colour_option = "yes";
  first.board_name = "The First Board";
  BoardLines second = first;
  second.board_name = "The Second Board";
  BoardLines moved = second;
  moved.graph_directory = "out2";
  const struct {
    BoardLines saved;
    bool saved_before_the_second_run;
  } rows[] = {{second, true}, {moved, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.saved.graph_directory);
    fs::remove_all(Path("out"));
    fs::remove_all(Path("out2"));
    fs::remove(Path("held"));
    fs::remove(Path("release"));
    LayOut(first, LogWithTally(kRustyModemCalls));
    MakeDirectory("out2");
    const StartedRun holding = StartKorvaIn(board_, Path("../first.out"), HeldInItsDisplay());
    ASSERT_TRUE(AppearsWithinAMinute("held"));
    const auto save = [this, &row] {
      Write("KORVA.NEW", row.saved.File());
      fs::rename(Path("KORVA.NEW"), Path("KORVA.CTL"));
    };
    if (row.saved_before_the_second_run) {
      save();
    }
    const StartedRun waiting = StartKorvaIn(board_, Path("../second.out"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!row.saved_before_the_second_run) {
      save();
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (row.saved_before_the_second_run) {
      EXPECT_FALSE(HasEnded(waiting)) << "the second run went on while the board was held";
    }
    Write("release", "");
    EXPECT_EQ(EndOfRun(holding), 0);
    EXPECT_EQ(EndOfRun(waiting), 0);
    const std::string written = row.saved.graph_directory + "/graph.";
    EXPECT_NE(Read(written + "txt").find("The Second Board"), std::string::npos);
    EXPECT_NE(Read(written + "CBS").find("The Second Board"), std::string::npos)
        << "both files of one reading";
    if (row.saved.graph_directory == "out2") {
      EXPECT_NE(Read("out/graph.txt").find("The First Board"), std::string::npos);
      EXPECT_NE(Read("out/graph.CBS").find("The First Board"), std::string::npos);
    }
  }
}

TEST_F(OneRunAtATimeTest, ALockFileRemovedWhileARunHoldsItIsLockedAnew) {
  // A clean-up of dot files, or a temporary files' cleaner, removes the lock file while
  // a run holds it. Before it puts its colour copy in place the run finds its name
  // leading nowhere, makes it anew and goes on. Where another run made it meanwhile,
  // that run may have written the board: the first one leaves that run's graphs as they
  // are. (Windows keeps an open lock file from being removed.)
  if (kWindowsHost) {
    GTEST_SKIP() << "a lock file korva holds open cannot be removed on Windows";
  }
  for (const bool another_run : {false, true}) {
    SCOPED_TRACE(another_run ? "another run meanwhile" : "no other run");
    fs::remove_all(Path("out"));
    fs::remove(Path("held"));
    fs::remove(Path("release"));
    BoardLines lines;
    lines.colour_option = "yes";
    LayOut(lines, "");
    const StartedRun first = StartKorvaIn(board_, Path("../first.out"), HeldInItsDisplay());
    ASSERT_TRUE(AppearsWithinAMinute("held"));
    fs::remove(Path("out/" + kLockFile));
    if (another_run) {
      Write("logs/gt.log", LogWithTally(kRustyModemCalls));
      EXPECT_EQ(EndOfRun(StartKorvaIn(board_, Path("../second.out"))), 0)
          << "the second run went on at once, as the first one's lock file was gone";
    }
    Write("release", "");
    const int first_status = EndOfRun(first);
    EXPECT_TRUE(Exists("out/" + kLockFile));
    if (another_run) {
      EXPECT_EQ(first_status, 1);
      EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
      EXPECT_EQ(Read("out/graph.CBS"), Golden("rusty_modem.CBS")) << "both files of one run";
    } else {
      EXPECT_EQ(first_status, 0);
      EXPECT_EQ(Read("out/graph.txt"), Golden("empty_day.txt"));
      EXPECT_TRUE(Exists("out/graph.CBS"));
    }
  }
}

TEST_F(OneRunAtATimeTest, ACheckSaysWhenItWaitsForTheBoardAndWhenItHasIt) {
  const std::string waiting =
      "Another run holds the board: waiting for it, 60 seconds at most ..." + kHostLineEnd;
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  auto other_program = std::make_unique<HeldBoard>(Path("out/" + kLockFile));
  const StartedRun check = StartKorvaIn(board_, Path("../check.out"), {}, {"--check"});
  for (int waited = 0; waited < 600 && Read("../check.out").find(waiting) == std::string::npos;
       ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string before_the_board = Read("../check.out");
  const std::size_t after_the_title = before_the_board.find(kHostLineEnd) + kHostLineEnd.size();
  const std::size_t after_the_user =
      before_the_board.find(kHostLineEnd, after_the_title) + kHostLineEnd.size();
  EXPECT_EQ(before_the_board.substr(after_the_user), waiting)
      << "the title and the user, then the wait, then nothing while the board is held";
  EXPECT_FALSE(HasEnded(check));
  other_program.reset();

  EXPECT_EQ(EndOfRun(check), 0);
  EXPECT_NE(Read("../check.out")
                .find(waiting + "The board is free: the check goes on." + kHostLineEnd +
                      kHostLineEnd + "KORVA.CTL, line by line, as korva takes it:" + kHostLineEnd),
            std::string::npos)
      << Read("../check.out");
}

}  // namespace
}  // namespace korva::testing
