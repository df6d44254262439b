#include "calllog/call_log_scan.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "calllog/log_pass.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace korva {
namespace {

using testing::MemorySource;

// A log in memory that may change between the scan's three passes.
struct ChangingLog {
  explicit ChangingLog(std::vector<std::string> bytes_of_each_pass)
      : passes(std::move(bytes_of_each_pass)) {}

  std::vector<std::string> passes;
  std::vector<std::string> paths;
  std::size_t chunk = 1 << 20;

  LogOpener Opener() {
    return [this](const std::string& path) -> std::unique_ptr<ByteSource> {
      paths.push_back(path);
      const std::string& bytes = passes[std::min(paths.size(), passes.size()) - 1];
      return std::make_unique<MemorySource>(bytes, chunk);
    };
  }
};

// Gives out its bytes in one read and adds up how many it gave.
class CountingSource final : public ByteSource {
 public:
  CountingSource(const std::string& bytes, std::size_t& given) : bytes_(bytes), given_(given) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = bytes_.Read(buffer, size);
    given_ += count;
    return count;
  }

 private:
  MemorySource bytes_;
  std::size_t& given_;
};

HourTally Scan(const std::string& log, CalendarDay today = {12, 25}) {
  ChangingLog changing{{log}};
  return ScanCallLog("logs", today, changing.Opener());
}

TEST(ScanCallLog, TalliesTodaysAnsweredCallsByHour) {
  const std::string log =
      "12-25 14:02 ANSWER\r\n"
      "12-25 14:30 NO ANSWER\r\n"
      "12-25 14:31 ANSWERED\r\n"
      "12-25 14:40 answer\r\n"    // lower case: not answered
      "12-24 14:45 ANSWER\r\n"    // another day
      "11-25 09:00 ANSWER\r\n"    // another month
      "12-25 00:10 ANSWER\r\n"    // hour 0 counts nowhere
      "Call at 12-25 ANSWER\r\n"  // the key anywhere; columns 7 and 8 hold "at"
      "12-25 12:00 ANSWER\r\n"
      "12-25 13:00 ANSWER\r\n"
      "12-25 24:00 ANSWER";  // the last line needs no ending
  const HourTally tally = Scan(log);
  HourTally expected;
  expected.calls[13] = 3;
  expected.calls[11] = 1;
  expected.calls[12] = 1;
  expected.calls[23] = 1;
  EXPECT_EQ(tally.calls, expected.calls);
}

TEST(ScanCallLog, KeysJanuaryToSeptemberWithASpace) {
  const std::string log = "03-05 10:00 ANSWER\r\n 3-05 11:00 ANSWER\r\n";
  HourTally expected;
  expected.calls[10] = 1;
  EXPECT_EQ(Scan(log, {3, 5}).calls, expected.calls);
}

TEST(ScanCallLog, StopsAtByte26AndOpensTheLogThreeTimes) {
  ChangingLog changing{
      {"12-25 01:00 ANSWER\r\n\x1A"
       "12-25 02:00 ANSWER\r\n"}};
  const HourTally tally = ScanCallLog("c:\\logs", {12, 25}, changing.Opener());
  EXPECT_EQ(tally.Calls(1), 1u);
  EXPECT_EQ(tally.Calls(2), 0u);
  EXPECT_EQ(changing.paths, std::vector<std::string>(3, "c:\\logs\\gt.log"));
}

TEST(ScanCallLog, EmptyLogGivesAnEmptyTally) {
  EXPECT_EQ(Scan("").calls, HourTally{}.calls);
  EXPECT_EQ(Scan("\x1A"
                 "12-25 01:00 ANSWER")
                .calls,
            HourTally{}.calls);
}

TEST(ScanCallLog, ALogChangedBetweenPassesNeverBreaksTheCounts) {
  const std::string two_lines = "12-25 01:00 ANSWER\r\nx\r\n";
  // Shorter in pass 2 or in pass 3: the run fails.
  ChangingLog shorter_in_pass_2{{two_lines, "12-25 01:00 ANSWER\r\n"}};
  EXPECT_THROW(ScanCallLog("d", {12, 25}, shorter_in_pass_2.Opener()), RunFailure);
  ChangingLog shorter_in_pass_3{{two_lines, two_lines, "x\r\n"}};
  EXPECT_THROW(ScanCallLog("d", {12, 25}, shorter_in_pass_3.Opener()), RunFailure);

  // Lines appended after pass 1 are never read.
  ChangingLog longer{{two_lines, two_lines + "12-25 02:00 ANSWER\r\n"}};
  EXPECT_EQ(ScanCallLog("d", {12, 25}, longer.Opener()).Calls(2), 0u);

  // Rewritten in place with more lines of today in pass 3 than pass 2 counted: only
  // as many as were counted are taken.
  ChangingLog rewritten{{two_lines, two_lines, "12-25 03:00 ANSWER\r\n12-25 04:00 ANSWER\r\n"}};
  const HourTally tally = ScanCallLog("d", {12, 25}, rewritten.Opener());
  EXPECT_EQ(tally.Calls(3), 1u);
  EXPECT_EQ(tally.Calls(4), 0u);

  // Fewer lines of today in pass 3: the empty places count nowhere.
  ChangingLog fewer{{two_lines, two_lines, "x\r\nx\r\n"}};
  EXPECT_EQ(ScanCallLog("d", {12, 25}, fewer.Opener()).calls, HourTally{}.calls);
}

// A log that holds no line when it is counted and lines by the time it is read again:
// the later passes may take no line, so they read nothing, whatever the size of the
// reads and however the blocks are classified. The first line is longer than a block,
// so no CR stands in the block the scan starts in.
TEST(ScanCallLog, ALogOfNoLinesIsNotReadAgainWhenLinesAppear) {
  const std::string lines = std::string(70, 'x') + "\r\n12-25 01:00 ANSWER\r\n";
  const struct {
    std::string first_pass;
    std::size_t buffer_bytes;
    BlockKernel kernel;
  } rows[] = {
      {"", ScanTuning{}.buffer_bytes, BlockKernel::kWidest},
      {"", ScanTuning{}.buffer_bytes, BlockKernel::kPortableVector},
      {"", ScanTuning{}.buffer_bytes, BlockKernel::kBytewise},
      {"", 1, BlockKernel::kWidest},
      {"", 3, BlockKernel::kBytewise},
      {"\x1A" + lines, ScanTuning{}.buffer_bytes, BlockKernel::kWidest},
      {std::string(3, '\0'), 100, BlockKernel::kPortableVector},
  };
  for (const auto& row : rows) {
    std::deque<std::size_t> bytes_read;  // one count a pass, each kept in place
    const LogOpener open = [&](const std::string&) -> std::unique_ptr<ByteSource> {
      const std::string& bytes = bytes_read.empty() ? row.first_pass : lines;
      bytes_read.push_back(0);
      return std::make_unique<CountingSource>(bytes, bytes_read.back());
    };
    ScanTuning tuning;
    tuning.buffer_bytes = row.buffer_bytes;
    tuning.kernel = row.kernel;
    const HourTally tally = ScanCallLog("d", {12, 25}, open, tuning);
    EXPECT_EQ(tally.calls, HourTally{}.calls) << row.buffer_bytes;
    EXPECT_EQ(bytes_read, (std::deque<std::size_t>{row.first_pass.size(), 0, 0}))
        << row.buffer_bytes << ' ' << static_cast<int>(row.kernel);
  }
}

TEST(ScanCallLog, JudgesLinesAfterBytes0AreDropped) {
  const char bytes[] =
      "12-2\0"
      "5 1\0"
      "4:00 ANS\0WER\r\n";
  const std::string log(bytes, sizeof bytes - 1);
  EXPECT_EQ(Scan(log).Calls(14), 1u);
}

}  // namespace
}  // namespace korva
