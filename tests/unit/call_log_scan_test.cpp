#include "calllog/call_log_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calllog/log_pass.h"
#include "calllog/scan_passes.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace korva {
namespace {

using testing::MemorySource;

// The log as one open of it finds it: its bytes; which file it is (file 1, or another
// renamed over it); and the size the open reports, which is more than the bytes when
// the log was cut while it was read.
struct LogAtOpen {
  LogAtOpen(std::string log_bytes, std::uint64_t file_number = 1,
            std::optional<std::uint64_t> reported_size = std::nullopt, std::int64_t modified_at = 0)
      : bytes(std::move(log_bytes)),
        file(file_number),
        size_at_open(reported_size.value_or(bytes.size())),
        modified(modified_at) {}
  LogAtOpen(const char* log_bytes) : LogAtOpen(std::string(log_bytes)) {}

  std::string bytes;
  std::uint64_t file;
  std::uint64_t size_at_open;
  std::int64_t modified;  // when its bytes last changed, in the host's units
};

// Another file renamed over the log.
constexpr std::uint64_t kReplaced = 2;

// A log in memory that may change from one open to the next; the last entry stands
// for every later open.
struct ChangingLog {
  explicit ChangingLog(std::vector<LogAtOpen> log_at_each_open)
      : opens(std::move(log_at_each_open)) {}

  std::vector<LogAtOpen> opens;
  std::vector<std::string> paths;
  std::size_t chunk = 1 << 20;

  LogOpener Opener() {
    return [this](const std::string& path) -> std::unique_ptr<ByteSource> {
      paths.push_back(path);
      const LogAtOpen& log = opens[std::min(paths.size(), opens.size()) - 1];
      auto source = std::make_unique<MemorySource>(log.bytes, chunk);
      source->AsFile(log.file, log.size_at_open, log.modified);
      return source;
    };
  }
};

// Gives out its bytes in one read and adds up how many it gave; it cannot tell which
// file it reads.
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
  return ScanCallLog("logs", today, changing.Opener()).tally;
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

// Read once, then opened again only to see that it is the file that was read.
TEST(ScanCallLog, StopsAtByte26AndOpensTheLogTwiceWhenItStaysAsItWas) {
  ChangingLog changing{
      {"12-25 01:00 ANSWER\r\n\x1A"
       "12-25 02:00 ANSWER\r\n"}};
  const HourTally tally = ScanCallLog("c:\\logs", {12, 25}, changing.Opener()).tally;
  EXPECT_EQ(tally.Calls(1), 1u);
  EXPECT_EQ(tally.Calls(2), 0u);
  EXPECT_EQ(changing.paths, std::vector<std::string>(2, "c:\\logs\\gt.log"));
}

TEST(ScanCallLog, EmptyLogGivesAnEmptyTally) {
  EXPECT_EQ(Scan("").calls, HourTally{}.calls);
  EXPECT_EQ(Scan("\x1A"
                 "12-25 01:00 ANSWER")
                .calls,
            HourTally{}.calls);
}

// Each change gives what the three passes give when it comes where the row says: the
// one read is pass 1, and its second open is pass 2's.
TEST(ScanCallLog, ALogChangedWhileItIsReadGivesWhatThreePassesWould) {
  const std::string two_lines = "12-25 01:00 ANSWER\r\nx\r\n";
  const std::string today_twice = "12-25 03:00 ANSWER\r\n12-25 04:00 ANSWER\r\n";
  const std::string open_last_line = "12-25 01:00 ANSWER\r\n12-25 02:00 ANS";
  constexpr bool kFails = true;
  const struct {
    const char* change;
    std::vector<LogAtOpen> opens;
    bool fails;
    std::vector<int> answered_hours;  // one call each
    std::size_t opened;
  } rows[] = {
      // Between the passes:
      {"shorter for pass 2", {two_lines, "12-25 01:00 ANSWER\r\n"}, kFails, {}, 2},
      {"renamed over, and shorter for pass 3",
       {two_lines, {two_lines, kReplaced}, {"x\r\n", kReplaced}},
       kFails,
       {},
       3},
      {"lines appended after pass 1 are never read",
       {two_lines, two_lines + "12-25 02:00 ANSWER\r\n"},
       !kFails,
       {1},
       2},
      {"more lines of today for pass 3 than pass 2 counted: only as many are taken",
       {two_lines, {two_lines, kReplaced}, {today_twice, kReplaced}},
       !kFails,
       {3},
       3},
      {"fewer lines of today for pass 3: the empty places count nowhere",
       {two_lines, {two_lines, kReplaced}, {"x\r\nx\r\n", kReplaced}},
       !kFails,
       {},
       3},
      // While the one read reads it:
      {"appended to a last line that had no ending yet: passes 2 and 3 read it whole",
       {open_last_line, open_last_line + "WER\r\n"},
       !kFails,
       {1, 2},
       3},
      {"cut while read: the lines it had by then",
       {{"12-25 01:00 ANSWER\r\n", 1, two_lines.size()}, "12-25 01:00 ANSWER\r\n"},
       !kFails,
       {1},
       3},
      {"replaced by a rename", {two_lines, {today_twice, kReplaced}}, !kFails, {3, 4}, 3},
      {"rewritten shorter", {two_lines, "x\r\n"}, kFails, {}, 2},
      // Bytes rewritten in place, the size kept: the file's time tells it, and passes 2
      // and 3 read the log as it is then. Only a rewrite that put the times back looks
      // like one after the run, which is what the tally shows then.
      {"rewritten in place",
       {two_lines, {"12-25 07:00 ANSWER\r\ny\r\n", 1, std::nullopt, 1}},
       !kFails,
       {7},
       3},
      {"rewritten in place, its times put back",
       {two_lines, "12-25 07:00 ANSWER\r\ny\r\n"},
       !kFails,
       {1},
       2},
  };
  for (const auto& row : rows) {
    ChangingLog changing{row.opens};
    HourTally expected;
    for (const int hour : row.answered_hours) {
      ++expected.calls[static_cast<std::size_t>(hour - 1)];
    }
    if (row.fails) {
      EXPECT_THROW(ScanCallLog("d", {12, 25}, changing.Opener()), RunFailure) << row.change;
    } else {
      EXPECT_EQ(ScanCallLog("d", {12, 25}, changing.Opener()).tally.calls, expected.calls)
          << row.change;
    }
    EXPECT_EQ(changing.paths.size(), row.opened) << row.change;
  }
}

// A log that holds no line when it is counted and lines by the time it is read again,
// from a source that cannot tell whether it is the same file: passes 2 and 3 follow,
// and may take no line, so they read nothing, whatever the size of the reads and
// however the blocks are classified. The first line is longer than a block, so no CR
// stands in the block the scan starts in.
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
    const HourTally tally = ScanCallLog("d", {12, 25}, open, tuning).tally;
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

// The one read tells whether the log's visible bytes held any CR and any LF (a log of
// LFs and no CR was written by another system), whatever the kernel, the reads and
// where in the log they stand.
TEST(ReadLogPass, TellsWhetherTheLogHeldAnyCrAndAnyLf) {
  const std::string lf_line = std::string(5000, 'x') + "\n";
  const struct {
    const char* what;
    std::string log;
    bool held_cr;
    bool held_lf;
  } rows[] = {
      {"empty", "", false, false},
      {"no line end", "12-25 01:00 ANSWER", false, false},
      {"CR LF", "a\r\nb\r\n", true, true},
      {"CR only", "a\rb\r", true, false},
      {"LF only", "a\nb\nc\n", false, true},
      {"a CR that an LF keeps in the line", "a\n\rb", true, true},
      {"LFs of one long line, and no CR", lf_line + lf_line + lf_line, false, true},
      {"a CR far into a long line of LFs", lf_line + lf_line + "\r", true, true},
      {"an LF far into a log of CRs", std::string(9000, '\r') + "\n", true, true},
      {"nothing after a byte 26 counts", "ab\x1A\r\n", false, false},
      {"bytes 0 are no CR", std::string("a\0\0b\n", 5), false, true},
  };
  for (const auto& row : rows) {
    for (const BlockKernel kernel : kEveryBlockKernel) {
      for (const std::size_t buffer_bytes :
           {std::size_t{3}, std::size_t{64}, std::size_t{1} << 18}) {
        MemorySource log(row.log, 1 << 20);
        ScanTuning tuning;
        tuning.buffer_bytes = buffer_bytes;
        tuning.kernel = kernel;
        const PassCounts counts = ReadLogPass(log, OneReadPlan({12, 25}), tuning);
        const std::string where = std::string(row.what) + ", kernel " +
                                  std::to_string(static_cast<int>(kernel)) + ", buffer " +
                                  std::to_string(buffer_bytes);
        EXPECT_EQ(counts.held_cr, row.held_cr) << where;
        EXPECT_EQ(counts.held_lf, row.held_lf) << where;
      }
    }
  }
}

// A kernel asked for runs where the machine and the compiler have it; otherwise the
// widest below it that they have. The widest is one of them, never "widest".
TEST(KernelThatRuns, IsTheOneAskedForOrTheWidestBelowIt) {
  EXPECT_EQ(KernelThatRuns(BlockKernel::kBytewise), BlockKernel::kBytewise);
  const BlockKernel widest = KernelThatRuns(BlockKernel::kWidest);
  EXPECT_NE(widest, BlockKernel::kWidest);
  EXPECT_EQ(KernelThatRuns(widest), widest);
  // Narrower kernels stand later in the list.
  const auto rank = [](BlockKernel kernel) { return static_cast<int>(kernel); };
  for (const BlockKernel asked : kEveryBlockKernel) {
    const BlockKernel runs = KernelThatRuns(asked);
    EXPECT_GE(rank(runs), std::max(rank(asked), rank(widest))) << rank(asked);
    EXPECT_EQ(KernelThatRuns(runs), runs) << rank(asked);
  }
}

TEST(ScanCallLog, SaysWhichPassFoundTheLogShorter) {
  const std::string two_lines = "12-25 01:00 ANSWER\r\nx\r\n";
  const std::string log = "the call log d/gt.log";
  const struct {
    std::vector<std::string> passes;
    std::string reason;
  } rows[] = {
      {{two_lines, "x\r\n"},
       log + " became shorter while korva read it: pass 2 found 1 lines where "
             "pass 1 counted 2"},
      {{two_lines, two_lines, ""},
       log + " became shorter while korva read it: pass 3 found 0 lines where "
             "pass 1 counted 2"},
  };
  for (const auto& row : rows) {
    // After the first read, every open finds another file renamed over the log.
    std::size_t opened = 0;
    const LogOpener open = [&](const std::string&) -> std::unique_ptr<ByteSource> {
      const std::string& bytes = row.passes[std::min(opened, row.passes.size() - 1)];
      auto source = std::make_unique<testing::MemorySource>(bytes);
      source->Named("d/gt.log");
      source->AsFile(opened++ == 0 ? 1 : 2, bytes.size());
      return source;
    };
    try {
      ScanCallLog("d", {12, 25}, open);
      ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), row.reason);
    }
  }
}

}  // namespace
}  // namespace korva
