// The console's output code page on Windows: 437 while korva runs on a console, its
// interpreter included, and given back after every run; redirected output leaves it
// alone. Needs this process to have a console (under Wine: started on a terminal,
// which tests/CMakeLists.txt does with script(1)); skipped otherwise.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/korva_process.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

// Neither 437 nor the usual default, as a board's window may have it.
constexpr UINT kOperatorsCodePage = 850;

class ConsoleCodePageTest : public ScratchBoard {
 protected:
  void SetUp() override {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
      GTEST_SKIP() << "standard output is no console";
    }
    ScratchBoard::SetUp();
    code_page_before_ = GetConsoleOutputCP();
    ASSERT_NE(SetConsoleOutputCP(kOperatorsCodePage), 0);
    stand_in_ = InterpreterStandIn();
  }

  void TearDown() override {
    if (code_page_before_ != 0) {
      SetConsoleOutputCP(code_page_before_);
      ScratchBoard::TearDown();
    }
  }

  // The code page the interpreter stand-in saw, or "none" when it did not run.
  std::string CodePageOfTheInterpreter() const {
    return Exists("console-code-page") ? Read("console-code-page") : "none";
  }

  UINT code_page_before_ = 0;
  std::string stand_in_;
};

TEST_F(ConsoleCodePageTest, Is437WhileKorvaRunsOnTheConsoleAndRestoredAfter) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  const Outcome outcome = RunKorvaOnConsole(board_, {{"COMSPEC", stand_in_}});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(CodePageOfTheInterpreter(), "437");
  EXPECT_EQ(GetConsoleOutputCP(), kOperatorsCodePage);
}

TEST_F(ConsoleCodePageTest, IsRestoredAfterTheErrorTrap) {
  // A colour name too short to cut fails after the display: the trap ends the run.
  BoardLines lines;
  lines.graph_file_name = "A.B";
  lines.colour_option = "y";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  const Outcome outcome = RunKorvaOnConsole(board_, {{"COMSPEC", stand_in_}});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(CodePageOfTheInterpreter(), "437");
  EXPECT_EQ(GetConsoleOutputCP(), kOperatorsCodePage);
}

TEST_F(ConsoleCodePageTest, IsLeftAloneWhenOutputIsRedirected) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  const Outcome outcome = Run({{"COMSPEC", stand_in_}});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(CodePageOfTheInterpreter(), std::to_string(kOperatorsCodePage));
  EXPECT_EQ(GetConsoleOutputCP(), kOperatorsCodePage);
}

}  // namespace
}  // namespace korva::testing
