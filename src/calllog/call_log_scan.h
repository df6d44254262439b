#pragma once

#include "calllog/hour_tally.h"
#include "calllog/log_format.h"
#include "text/byte_stream.h"
#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

struct ScanTuning;  // calllog/log_pass.h

// What the scan gives: the tally, and whether the log (as the one read found it) held
// LFs and no CR at all, as a log written by a program of another system does, which
// the line rule reads as one line.
struct ScannedLog {
  HourTally tally;
  bool line_feeds_alone = false;
};

// Tallies today's answered calls in LogDirectory + "\gt.log" as three passes would:
// pass 1 counts its lines N, pass 2 counts today's lines T among exactly N lines, pass
// 3 reads exactly N lines again and tallies the answered calls among the first T lines
// of today. The log is read once for all three, then opened again to see that it is
// still the file that was read, with every byte read still in place; when it is not
// (replaced, cut or rewritten meanwhile), passes 2 and 3 follow on the log as it is
// then, and a log shorter than N lines is a RunFailure. Lines appended after the
// first read are never read. Memory does not grow with the log: each line is judged
// as it streams past. `open` opens the log, each time from its first byte.
ScannedLog ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open);

// The same scan with the log read as `tuning` says.
ScannedLog ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open,
                       const ScanTuning& tuning);

}  // namespace korva
