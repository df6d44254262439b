// End-to-end runs of korva on a call log that the board changes while korva reads it
// (a preloaded stand-in makes each change at a chosen moment): appended to, cut,
// replaced by a rename, rewritten in place (shorter, or to the same size); each while
// korva's one read has
// the log open, and after it has read the log, before it opens it again. Each run
// must give what the three passes give over the log as each of them finds it: the
// graph of the log as it was read, of the log as it became, or the error trap. POSIX
// hosts only.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "support/fault_process.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

// A run's console output and graph, or its failure.
struct RunResult {
  std::string standard_output;
  std::string graph;
  int exit_status;
};

class CallLogChangeTest : public ScratchBoard {
 protected:
  // What a run gives on a board whose log is `log` and stays so.
  RunResult RunOnLog(const std::string& log) {
    LayOut(BoardLines{}, log);
    return Result(Run());
  }

  // What a run gives on a board whose log is `log` when `change` is made to it at
  // `moment`; `other` is the file renamed over it or written into it.
  RunResult RunChanging(const std::string& log, const std::string& moment,
                        const std::string& change, const std::string& other, std::size_t cut_to) {
    LayOut(BoardLines{}, log);
    Write("other.log", other);
    const Outcome outcome = RunKorvaWithFaults(
        board_,
        Preloading(KORVA_CHANGE_LOG_DURING_RUN, {{"KORVA_TEST_CHANGE_LOG", moment + " " + change},
                                                 {"KORVA_TEST_LOG", Path("logs/gt.log")},
                                                 {"KORVA_TEST_LOG_OTHER", Path("other.log")},
                                                 {"KORVA_TEST_LOG_BYTES", std::to_string(cut_to)},
                                                 {"KORVA_TEST_APPENDED", AnsweredToday("22")}}),
        StandardOutput::kCaptured);
    last_error_ = outcome.standard_error;
    return Result(outcome);
  }

  std::string last_error_;

 private:
  RunResult Result(const Outcome& outcome) const {
    return {outcome.standard_output, Exists("out/graph.txt") ? Read("out/graph.txt") : "",
            outcome.exit_status};
  }
};

bool operator==(const RunResult& a, const RunResult& b) {
  return a.standard_output == b.standard_output && a.graph == b.graph &&
         a.exit_status == b.exit_status;
}

std::ostream& operator<<(std::ostream& out, const RunResult& result) {
  return out << "exit " << result.exit_status << ", graph of " << result.graph.size() << " bytes";
}

TEST_F(CallLogChangeTest, ARunGivesWhatTheThreePassesGiveOverTheLogAsEachFindsIt) {
  // The log: the reference board's calls, then three more at 10 P.M. The other file
  // holds calls of its own in fewer lines, padded to as many lines as the log has; the
  // shorter one has fewer lines than the log.
  const std::string first_part = LogWithTally(kRustyModemCalls);
  const std::string log =
      first_part + AnsweredToday("22") + AnsweredToday("22") + AnsweredToday("22");
  std::array<int, 24> other_calls{};
  other_calls[8] = 2;
  other_calls[17] = 1;
  const std::string other_calls_log = LogWithTally(other_calls);
  std::string other = other_calls_log;
  while (std::count(other.begin(), other.end(), '\r') <= std::count(log.begin(), log.end(), '\r')) {
    other += "padding\r\n";
  }
  const std::string shorter = LogWithTally(std::array<int, 24>{});
  // The same bytes but for its answered calls, which say "answer": as many lines and
  // bytes as the log, as `cp` over it leaves.
  std::string unanswered = log;
  for (std::size_t at; (at = unanswered.find("ANSWER")) != std::string::npos;) {
    unanswered.replace(at, 6, "answer");
  }

  const RunResult as_read = RunOnLog(log);
  const RunResult as_cut = RunOnLog(first_part);
  const RunResult of_other = RunOnLog(other_calls_log);
  const RunResult of_shorter = RunOnLog(shorter);
  const RunResult of_unanswered = RunOnLog(unanswered);
  const RunResult trapped{kUpToTheLog + kErrorLines, "", 1};
  ASSERT_EQ(as_read.exit_status, 0);
  ASSERT_NE(as_read.graph, as_cut.graph);
  ASSERT_NE(as_read.graph, of_other.graph);

  const struct {
    const char* moment;
    const char* change;
    const std::string& other_file;
    const RunResult& expected;
  } rows[] = {
      // Appended lines are never read.
      {"reading", "append", other, as_read},
      {"read", "append", other, as_read},
      // Cut while read: the lines it had then. Cut after: fewer lines than counted.
      {"reading", "cut", other, as_cut},
      {"read", "cut", other, trapped},
      // Another file renamed over it: the lines counted, read from that file.
      {"reading", "rename", other, of_other},
      {"read", "rename", other, of_other},
      // Rewritten shorter before the first byte was read: that log, read as it is.
      // Afterwards: fewer lines than counted.
      {"reading", "rewrite", shorter, of_shorter},
      {"read", "rewrite", shorter, trapped},
      // Rewritten in place to the same size: its time tells, and passes 2 and 3 read
      // the log as it then is.
      {"reading", "rewrite", unanswered, of_unanswered},
      {"read", "rewrite", unanswered, of_unanswered},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.moment) + " " + row.change + " " +
                 std::to_string(row.other_file.size()));
    Write("out/graph.txt", kOldGraph);
    RunResult got = RunChanging(log, row.moment, row.change, row.other_file, first_part.size());
    if (row.expected.exit_status != 0) {
      EXPECT_EQ(got.graph, kOldGraph) << "the old graph is left as it was";
      got.graph.clear();
      EXPECT_NE(last_error_.find("became shorter while korva read it: pass 2 found"),
                std::string::npos)
          << last_error_;
    }
    EXPECT_EQ(got, row.expected) << last_error_;
  }
}

}  // namespace
}  // namespace korva::testing
