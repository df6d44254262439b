#pragma once

// What korva reads a board's call log by: where the log lies, the key that marks a
// line of today, and the hour an answered line records.

#include <cstddef>

#include "platform/local_date.h"
#include "text/text.h"

namespace korva {

// LogDirectory + "\gt.log": the call log's DOS path.
Text CallLogPath(const Text& log_directory);

// The five characters a line of today holds: month, hyphen, day, each two digits,
// with a space in place of the month's leading zero (5 March gives " 3-05").
Text DayKey(CalendarDay today);

// The hour an answered line records, from its columns 7 and 8; 0 when it is not a
// whole 1 to 24 and so counts nowhere.
int HourOfAnsweredLine(const Text& line);

// A line that holds this word records an answered call.
inline const Text kAnswered = "ANSWER";

// Columns 1 to 8 of a line: all that its hour is read from.
constexpr std::size_t kHeadBytes = 8;

// HourOfAnsweredLine of the line whose first `length` bytes stand at `line`; only the
// first kHeadBytes of them are looked at. Two digits are read at once.
int HourOfLineStart(const char* line, std::size_t length);

}  // namespace korva
