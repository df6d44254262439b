#pragma once

// What `korva --check` tells an operator about a board: the control file line by line
// as korva takes it, the call log as a run reads it, and notes on what a run accepts
// silently but an operator probably did not mean.

#include <cstdint>
#include <vector>

#include "calllog/hour_tally.h"
#include "platform/local_date.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// What a plain reading of the call log shows beside the scan's tally.
struct LogReading {
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::uint64_t answered_lines = 0;            // lines of today holding "ANSWER"
  std::uint64_t uncounted_answered_lines = 0;  // of those, hour field not 1 to 24
  bool line_feeds_inside_lines = false;        // LF without CR: a log saved with LF ends
};
LogReading ReadLogPlainly(ByteSource& log, CalendarDay today);

// The report's lines on the control file: each of the 13 lines with its meaning and its
// value as the run takes it, then the notes.
std::vector<Text> ControlFileReport(const ControlFile& control);

// The notes on the control file, one text per note, in the order of the file's lines.
std::vector<Text> ControlFileNotes(const ControlFile& control);

// The report's lines on the call log, `log_host_path` being where it was read.
std::vector<Text> CallLogReport(const Text& log_host_path, const LogReading& reading,
                                CalendarDay today, const HourTally& tally);

// The notes on the call log, one text per note.
std::vector<Text> CallLogNotes(const LogReading& reading, CalendarDay today);

}  // namespace korva
