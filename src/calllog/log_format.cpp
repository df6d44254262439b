#include "calllog/log_format.h"

#include <algorithm>
#include <cmath>

#include "calllog/numeric_value.h"

namespace korva {
namespace {

constexpr int kHours = 24;

Text TwoDigits(int number) {
  return Text(1, static_cast<char>('0' + number / 10)) +
         Text(1, static_cast<char>('0' + number % 10));
}

bool IsDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

Text CallLogPath(const Text& log_directory) {
  return log_directory + "\\gt.log";
}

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

int HourOfLineStart(const char* line, std::size_t length) {
  if (length >= kHeadBytes && IsDigit(line[6]) && IsDigit(line[7])) {
    const int hour = (line[6] - '0') * 10 + (line[7] - '0');
    return hour >= 1 && hour <= kHours ? hour : 0;
  }
  return HourOfAnsweredLine(Text(line, std::min(length, kHeadBytes)));
}

}  // namespace korva
