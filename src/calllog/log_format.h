#pragma once

// What korva reads a board's call log by: where the log lies, the key that marks a
// line of today, and the hour an answered line records.

#include "platform/platform.h"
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

}  // namespace korva
