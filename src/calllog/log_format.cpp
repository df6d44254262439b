/*
 * Builds the log's path, the key of a day and a warning text, and turns a line's hour field into a
 * number by NumericValue's rule.
 */
#include "calllog/log_format.h"

#include <cmath>

#include "calllog/numeric_value.h"

namespace korva {
namespace {

// Holds for 0 to 99: 7 gives "07".
Text TwoDigits(int number) {
  return Text(1, static_cast<char>('0' + number / 10)) +
         Text(1, static_cast<char>('0' + number % 10));
}

}  // namespace

Text CallLogPath(const Text& log_directory) {
  return log_directory + "\\gt.log";
}

Text DayKey(CalendarDay today) {
  Text key = TwoDigits(today.month) + "-" + TwoDigits(today.day);
  // Only the month's zero can stand in front, so the day keeps its own: "10-05" stays as it is.
  if (key.front() == '0') {
    key.front() = ' ';
  }
  return key;
}

Text LineFeedsAloneWarning(const Text& shown_path) {
  return "the call log " + ShownInReason(shown_path) +
         " holds LF line ends and no CR: korva ends a line at a CR, so it read the whole log "
         "as one line and counted one call of today at most; have the board write CR LF line "
         "ends, or convert the log (unix2dos does)";
}

int HourOfAnsweredLine(const Text& line) {
  // A line of 6 bytes or fewer has no field, and its value 0 is no hour.
  const Text hour_field = LeftPart(line.size() > 6 ? line.substr(6, 5) : Text(), 2);
  const double value = NumericValue(hour_field);
  // "1:" gives 1, while "00" and "25" fall outside the range and give 0.
  const bool whole_hour = value >= 1 && value <= kHoursCounted && value == std::floor(value);
  return whole_hour ? static_cast<int>(value) : 0;
}

}  // namespace korva
