#pragma once

#include "calllog/hour_tally.h"
#include "platform/file_reading.h"
#include "platform/local_date.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

struct ScanTuning;  // calllog/log_pass.h

// The five characters a line of today holds: month, hyphen, day, each two digits,
// with a space in place of the month's leading zero (5 March gives " 3-05").
Text DayKey(CalendarDay today);

// LogDirectory + "\gt.log": the call log's DOS path.
Text CallLogPath(const Text& log_directory);

// The hour an answered line records, from its columns 7 and 8; 0 when it is not a
// whole 1 to 24 and so counts nowhere.
int HourOfAnsweredLine(const Text& line);

// Reads LogDirectory + "\gt.log" three times: pass 1 counts its lines N, pass 2 counts
// today's lines T among exactly N lines, pass 3 reads exactly N lines again and
// tallies the answered calls among the first T lines of today. A log that is shorter
// in a later pass is a RunFailure; lines appended after pass 1 are never read. Memory
// does not grow with the log: each line is judged as it streams past.
HourTally ScanCallLog(const Text& log_directory, CalendarDay today,
                      const LogOpener& open = OpenForReading);

// The same scan with the log read as `tuning` says.
HourTally ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open,
                      const ScanTuning& tuning);

}  // namespace korva
