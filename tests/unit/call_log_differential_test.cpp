// The fast scan, which reads the log once, against the three passes read in a
// deliberately simple way, every line byte by byte with LineReader and today's lines
// kept as texts, over random logs built to put line endings, bytes 0 and 26, keys and
// "ANSWER" on every edge of the reads, and logs that change while they are read.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "calllog/call_log_scan.h"
#include "calllog/log_pass.h"
#include "settings/line_reader.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace korva {
namespace {

using testing::MemorySource;

// ---- The reference: the three passes read exactly as described, line by line ----

std::uint64_t CountLines(ByteSource& log) {
  LineReader reader(log);
  std::uint64_t lines = 0;
  while (!reader.AtEnd()) {
    reader.ReadTextLine();
    ++lines;
  }
  return lines;
}

std::vector<Text> ReadLines(ByteSource& log, std::uint64_t lines) {
  LineReader reader(log);
  std::vector<Text> read;
  for (std::uint64_t i = 0; i < lines; ++i) {
    read.push_back(reader.ReadTextLine());
  }
  return read;
}

HourTally ReferenceScan(const std::vector<std::string>& passes, CalendarDay today) {
  const auto pass = [&passes](std::size_t index) {
    return MemorySource(passes[std::min(index, passes.size() - 1)], 5);
  };
  MemorySource first = pass(0);
  const std::uint64_t lines = CountLines(first);
  const Text key = DayKey(today);
  MemorySource second = pass(1);
  std::uint64_t lines_of_today = 0;
  for (const Text& line : ReadLines(second, lines)) {
    lines_of_today += Contains(line, key) ? 1 : 0;
  }
  MemorySource third = pass(2);
  std::vector<Text> today_lines;
  for (const Text& line : ReadLines(third, lines)) {
    if (today_lines.size() < lines_of_today && Contains(line, key)) {
      today_lines.push_back(line);
    }
  }
  HourTally tally;
  for (const Text& line : today_lines) {
    if (Contains(line, "ANSWER")) {
      if (const int hour = HourOfAnsweredLine(line)) {
        ++tally.calls[static_cast<std::size_t>(hour - 1)];
      }
    }
  }
  return tally;
}

// ---- Random logs ----

class LogMaker {
 public:
  explicit LogMaker(std::uint32_t seed) : random_(seed) {}

  std::size_t Below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  // Lines of the board's shape, with a sprinkling of everything the rule reacts to.
  std::string Log(std::size_t lines, int oddity_percent, int today_percent = 60) {
    std::string log;
    for (std::size_t i = 0; i < lines; ++i) {
      std::string line = Line(today_percent);
      if (static_cast<int>(Below(100)) < oddity_percent) {
        Disturb(line);
      }
      log += line;
      log += Ending(oddity_percent);
    }
    if (Below(4) == 0 && !log.empty()) {
      log.resize(log.size() - Below(std::min<std::size_t>(log.size(), 3)));
    }
    return log;
  }

  // One line as long as several reads, holding the key and "ANSWER" somewhere.
  std::string LongLine(std::size_t length) {
    std::string line = "12-25 1" + std::to_string(Below(10)) + ":00 ";
    while (line.size() < length) {
      line += Below(50) == 0
                  ? Pick({"12-25", "ANSWER", "ANSWE", "2-25", "\n", "\n\r", std::string(1, '\0')})
                  : std::string(1, static_cast<char>('a' + Below(26)));
    }
    return line;
  }

  std::string Line(int today_percent) {
    const char* const dates[] = {"12-25", "12-24", " 1-25", "11-25", "2-25 ", "12-2"};
    const char* const events[] = {"ANSWER", "NO ANSWER", "ANSWERED",     "answer", "RING",
                                  "ANSWE",  "NSWER",     "ANSWER 12-25", ""};
    const bool of_today = static_cast<int>(Below(100)) < today_percent;
    std::string line = of_today ? "12-25" : dates[1 + Below(5)];
    char time[8];
    std::snprintf(time, sizeof time, " %02zu:%02zu", Below(27), Below(60));
    line += Below(10) == 0 ? std::string(Pick({" 7:0", " &7:", " -1:", " 1", "", " 0x"})) : time;
    line += " ";
    line += events[Below(of_today ? 9 : 7)];
    line += std::string(Below(40), '.');
    if (of_today && Below(10) == 0) {
      line += " 12-25";
    }
    return line;
  }

 private:
  std::string Pick(std::vector<std::string> choices) { return choices[Below(choices.size())]; }

  std::string Ending(int oddity_percent) {
    if (static_cast<int>(Below(100)) >= oddity_percent) {
      return "\r\n";
    }
    return Pick({"\r", "\n\r\n", "\r\r\n", "\r\n\n", std::string("\r\0\n", 3),
                 std::string("\n\0\r", 3), "\n\n\r", "\r\n\x1A", std::string(1, '\0'), ""});
  }

  void Disturb(std::string& line) {
    const std::string intruders[] = {
        std::string(1, '\0'), std::string(2, '\0'), "\n", "\x1A", "\n\r", "12-25", "ANSWER"};
    for (std::size_t n = 1 + Below(3); n > 0; --n) {
      line.insert(Below(line.size() + 1), intruders[Below(7)]);
    }
  }

  std::mt19937 random_;
};

// ---- The comparison ----

struct Reading {
  std::size_t buffer_bytes;
  std::size_t source_chunk;  // the most one read of the source gives
  BlockKernel kernel;
  std::uint64_t long_line_bytes;
};

// Every kernel at every read size: reads of a few bytes, so that every line meets
// their edges; a source that gives less than was asked; the usual size. Each with
// lines long from the usual length, and from a length most lines of these logs reach.
std::vector<Reading> AllReadings() {
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {7, 1 << 20},    {64, 1 << 20},         {64, 13}, {200, 1 << 20}, {1000, 333},
      {4096, 1 << 20}, {256 * 1024, 1 << 20},
  };
  std::vector<Reading> readings;
  for (const auto& [buffer_bytes, source_chunk] : sizes) {
    for (const BlockKernel kernel : korva::kEveryBlockKernel) {
      for (const std::uint64_t long_line : {ScanTuning{}.long_line_bytes, std::uint64_t{40}}) {
        readings.push_back({buffer_bytes, source_chunk, kernel, long_line});
      }
    }
  }
  return readings;
}

const std::vector<Reading> kReadings = AllReadings();

// The log as one open of it finds it: which file it is (file 1, or another renamed
// over it) and the size the open reports (more than its bytes for a log cut while
// it was read).
struct LogAtOpen {
  std::string bytes;
  std::uint64_t file = 1;
  std::uint64_t size_at_open = 0;
};

std::vector<LogAtOpen> AsOneFile(const std::vector<std::string>& passes) {
  std::vector<LogAtOpen> opens;
  for (const std::string& bytes : passes) {
    opens.push_back({bytes, 1, bytes.size()});
  }
  return opens;
}

// The scan of a log that may change from one open to the next; RunFailure shows as all
// ones.
HourTally FastScan(const std::vector<LogAtOpen>& opens, CalendarDay today, const Reading& reading) {
  std::size_t opened = 0;
  const LogOpener open = [&](const Text&) -> std::unique_ptr<ByteSource> {
    const LogAtOpen& log = opens[std::min(opened++, opens.size() - 1)];
    auto source = std::make_unique<MemorySource>(log.bytes, reading.source_chunk);
    source->AsFile(log.file, log.size_at_open);
    return source;
  };
  return ScanCallLog("logs", today, open,
                     ScanTuning{reading.buffer_bytes, reading.kernel, reading.long_line_bytes})
      .tally;
}

HourTally Guarded(const std::function<HourTally()>& scan) {
  try {
    return scan();
  } catch (const RunFailure&) {
    HourTally failed;
    failed.calls.fill(~std::uint64_t{0});
    return failed;
  }
}

// The scan of `opens` tallies what the three passes would over `passes`, on every
// kernel and read size.
void ExpectTally(const std::vector<LogAtOpen>& opens, const std::vector<std::string>& passes,
                 CalendarDay today, const std::string& what) {
  const HourTally expected = Guarded([&] { return ReferenceScan(passes, today); });
  for (const Reading& reading : kReadings) {
    const HourTally got = Guarded([&] { return FastScan(opens, today, reading); });
    ASSERT_EQ(got.calls, expected.calls)
        << what << ", buffer " << reading.buffer_bytes << ", source chunk " << reading.source_chunk
        << ", kernel " << static_cast<int>(reading.kernel) << ", long lines from "
        << reading.long_line_bytes;
  }
}

void ExpectSameTally(const std::vector<std::string>& passes, CalendarDay today,
                     const std::string& what) {
  ExpectTally(AsOneFile(passes), passes, today, what);
}

TEST(ScanDifferential, PlainLogs) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    LogMaker maker(seed);
    ExpectSameTally({maker.Log(50 + maker.Below(3000), 0)}, {12, 25},
                    "seed " + std::to_string(seed));
  }
}

// Few lines of today, each looked through for "ANSWER" on its own.
TEST(ScanDifferential, LogsOfYears) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    LogMaker maker(seed + 3000);
    ExpectSameTally({maker.Log(500 + maker.Below(5000), 2, 3)}, {12, 25},
                    "seed " + std::to_string(seed));
  }
}

TEST(ScanDifferential, LogsFullOfOddBytes) {
  for (int oddity : {1, 5, 30, 100}) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
      LogMaker maker(seed * 101 + static_cast<std::uint32_t>(oddity));
      ExpectSameTally({maker.Log(maker.Below(1500), oddity)}, {12, 25},
                      "oddity " + std::to_string(oddity) + ", seed " + std::to_string(seed));
    }
  }
}

TEST(ScanDifferential, LinesLongerThanAnyRead) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    LogMaker maker(seed + 7000);
    std::string log = maker.Log(maker.Below(20), 3);
    log += maker.LongLine(1000 + maker.Below(300000));
    log += maker.Below(2) ? "\r\n" : "";
    log += maker.Log(maker.Below(20), 3);
    ExpectSameTally({log}, {12, 25}, "seed " + std::to_string(seed));
  }
}

// Every line of today: every block is marked for "ANSWER", and the queue of answered
// lines fills many times in a read of the usual size.
TEST(ScanDifferential, EveryLineOfToday) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    LogMaker maker(seed + 14000);
    ExpectSameTally({maker.Log(2000 + maker.Below(3000), seed % 3 == 0 ? 5 : 0, 100)}, {12, 25},
                    "seed " + std::to_string(seed));
  }
}

TEST(ScanDifferential, KeysOfJanuaryToSeptember) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    LogMaker maker(seed + 500);
    ExpectSameTally({maker.Log(2000, 2)}, {1, 25}, "seed " + std::to_string(seed));
  }
}

// Logs grown, cut, renamed over or rewritten shorter after the one read, or cut while
// it reads them: the same tally as the three passes over the log as each open finds
// it. (A cut can only be seen where it takes away bytes the one read took, which a
// byte 26 may have stopped early.)
TEST(ScanDifferential, LogsThatChangeWhileTheyAreRead) {
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    LogMaker maker(seed + 9000);
    const std::string log = maker.Log(maker.Below(800), 5);
    std::vector<std::string> passes = {log, log, log};
    std::vector<LogAtOpen> opens = AsOneFile(passes);
    const std::string other = maker.Log(maker.Below(800), 5);
    const std::size_t taken = std::min(log.size(), log.find('\x1A'));
    const std::size_t cut = maker.Below(taken + 1);
    switch (maker.Below(5)) {
      case 0:  // appended to, once or twice
        passes[1] += maker.Log(1 + maker.Below(50), 5);
        passes[2] = passes[1] + (maker.Below(2) ? maker.Log(1 + maker.Below(50), 5) : "");
        opens = AsOneFile(passes);
        break;
      case 1:  // cut
        passes[1].resize(cut);
        passes[2] = passes[1];
        opens = AsOneFile(passes);
        break;
      case 2:  // another file renamed over it, which may then be cut for pass 3
        passes[1] = passes[2] = other;
        passes[2].resize(maker.Below(2) ? other.size() : maker.Below(other.size() + 1));
        opens = {{log, 1, log.size()},
                 {passes[1], 2, passes[1].size()},
                 {passes[2], 2, passes[2].size()}};
        break;
      case 3:  // rewritten in place, and shorter than what the one read took
        passes[1] = passes[2] =
            other.substr(0, std::min(other.size(), taken > 0 ? maker.Below(taken) : 0));
        opens = AsOneFile(passes);
        break;
      default:  // cut while the one read reads it: fewer bytes than its size said
        passes = {log.substr(0, cut), log.substr(0, cut), log.substr(0, cut)};
        opens = AsOneFile(passes);
        opens[0].size_at_open = log.size() + 1;
        break;
    }
    ExpectTally(opens, passes, {12, 25}, "seed " + std::to_string(seed));
  }
}

// A log rewritten in place to a size no smaller is the file it was to every open:
// what the one read found stands, as the three passes would give had the rewrite come
// after them.
TEST(ScanDifferential, LogsRewrittenInPlaceKeepWhatTheOneReadFound) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    LogMaker maker(seed + 12000);
    const std::string log = maker.Log(maker.Below(800), 5);
    std::string other = maker.Log(maker.Below(800), 5);
    other.resize(std::max(other.size(), log.size()), 'x');
    ExpectTally(AsOneFile({log, other}), {log}, {12, 25}, "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace korva
