// The fast scan against a deliberately simple one that reads every line byte by byte
// with LineReader and keeps today's lines as texts, over random logs built to put
// line endings, bytes 0 and 26, keys and "ANSWER" on every edge of the reads.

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
};

const Reading kReadings[] = {
    {7, 1 << 20, BlockKernel::kWidest},
    {64, 1 << 20, BlockKernel::kWidest},
    {64, 13, BlockKernel::kBytewise},
    {200, 1 << 20, BlockKernel::kPortableVector},
    {1000, 333, BlockKernel::kWidest},
    {4096, 1 << 20, BlockKernel::kBytewise},
    {256 * 1024, 1 << 20, BlockKernel::kWidest},
    {256 * 1024, 1 << 20, BlockKernel::kPortableVector},
};

// The scan of logs that may differ from pass to pass; RunFailure shows as all ones.
HourTally FastScan(const std::vector<std::string>& passes, CalendarDay today,
                   const Reading& reading) {
  std::size_t opened = 0;
  const LogOpener open = [&](const Text&) -> std::unique_ptr<ByteSource> {
    const std::string& bytes = passes[std::min(opened++, passes.size() - 1)];
    return std::make_unique<MemorySource>(bytes, reading.source_chunk);
  };
  return ScanCallLog("logs", today, open, ScanTuning{reading.buffer_bytes, reading.kernel});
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

void ExpectSameTally(const std::vector<std::string>& passes, CalendarDay today,
                     const std::string& what) {
  const HourTally expected = Guarded([&] { return ReferenceScan(passes, today); });
  for (const Reading& reading : kReadings) {
    const HourTally got = Guarded([&] { return FastScan(passes, today, reading); });
    ASSERT_EQ(got.calls, expected.calls)
        << what << ", buffer " << reading.buffer_bytes << ", source chunk " << reading.source_chunk
        << ", kernel " << static_cast<int>(reading.kernel);
  }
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

TEST(ScanDifferential, KeysOfJanuaryToSeptember) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    LogMaker maker(seed + 500);
    ExpectSameTally({maker.Log(2000, 2)}, {1, 25}, "seed " + std::to_string(seed));
  }
}

// Logs cut short, grown or rewritten between the passes.
TEST(ScanDifferential, LogsThatChangeBetweenPasses) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    LogMaker maker(seed + 9000);
    const std::string log = maker.Log(maker.Below(800), 5);
    std::vector<std::string> passes = {log, log, log};
    const std::size_t changed = 1 + maker.Below(2);
    switch (maker.Below(3)) {
      case 0:
        passes[changed].resize(maker.Below(log.size() + 1));
        break;
      case 1:
        passes[changed] += maker.Log(1 + maker.Below(50), 5);
        break;
      default:
        passes[changed] = maker.Log(maker.Below(800), 5);
        break;
    }
    ExpectSameTally(passes, {12, 25}, "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace korva
