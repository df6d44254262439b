#include "calllog/call_log_scan.h"

#include <cmath>
#include <vector>

#include "calllog/numeric_value.h"
#include "settings/line_reader.h"

namespace korva {
namespace {

const Text kAnswered = "ANSWER";
constexpr int kHours = 24;

Text TwoDigits(int number) {
  return Text(1, static_cast<char>('0' + number / 10)) +
         Text(1, static_cast<char>('0' + number % 10));
}

std::uint64_t CountLines(ByteSource& log) {
  LineReader reader(log);
  std::uint64_t lines = 0;
  while (!reader.AtEnd()) {
    reader.ReadTextLine();
    ++lines;
  }
  return lines;
}

std::uint64_t CountLinesHolding(ByteSource& log, std::uint64_t lines, const Text& key) {
  LineReader reader(log);
  std::uint64_t holding = 0;
  for (std::uint64_t i = 0; i < lines; ++i) {
    if (Contains(reader.ReadTextLine(), key)) {
      ++holding;
    }
  }
  return holding;
}

// Pass 3 keeps at most `room` lines: should the log have been rewritten to hold more
// lines of today than pass 2 counted, the surplus is left out.
std::vector<Text> LinesHolding(ByteSource& log, std::uint64_t lines, const Text& key,
                               std::uint64_t room) {
  LineReader reader(log);
  std::vector<Text> kept;
  kept.reserve(room);
  for (std::uint64_t i = 0; i < lines; ++i) {
    Text line = reader.ReadTextLine();
    if (kept.size() < room && Contains(line, key)) {
      kept.push_back(std::move(line));
    }
  }
  return kept;
}

}  // namespace

Text DayKey(CalendarDay today) {
  Text key = TwoDigits(today.month) + "-" + TwoDigits(today.day);
  if (key.front() == '0') {
    key.front() = ' ';
  }
  return key;
}

int HourOfAnsweredLine(const Text& line) {
  const Text hour_field = LeftPart(line.size() > 6 ? line.substr(6, 5) : Text(), 2);
  const double value = NumericValue(hour_field);
  const bool whole_hour = value >= 1 && value <= kHours && value == std::floor(value);
  return whole_hour ? static_cast<int>(value) : 0;
}

HourTally ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open) {
  const Text log_path = log_directory + "\\gt.log";
  const std::uint64_t lines = CountLines(*open(log_path));
  const Text key = DayKey(today);
  const std::uint64_t lines_of_today = CountLinesHolding(*open(log_path), lines, key);
  const std::vector<Text> today_lines = LinesHolding(*open(log_path), lines, key, lines_of_today);

  HourTally tally;
  for (const Text& line : today_lines) {
    if (Contains(line, kAnswered)) {
      if (const int hour = HourOfAnsweredLine(line)) {
        ++tally.calls[static_cast<std::size_t>(hour - 1)];
      }
    }
  }
  return tally;
}

}  // namespace korva
