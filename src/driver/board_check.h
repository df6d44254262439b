#pragma once

#include <cstdint>
#include <vector>

#include "calllog/call_log_scan.h"
#include "platform/local_date.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// korva --check: reads the control file and the call log as a run would, writes no
// file and starts no interpreter, and reports on standard output what it found.
// Gives 0 when a run would succeed; 1, with the run's reason line, when it would fail.
int CheckBoard();

// What a plain reading of the call log shows beside the scan's tally.
struct LogReading {
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::uint64_t answered_lines = 0;            // lines of today holding "ANSWER"
  std::uint64_t uncounted_answered_lines = 0;  // of those, hour field not 1 to 24
  bool line_feeds_inside_lines = false;        // LF without CR: a log saved with LF ends
};
LogReading ReadLogPlainly(ByteSource& log, CalendarDay today);

// The control file's first 13 lines as the line rule reads them, line 7 whole and
// line 5 too; an empty text stands for each line the file does not reach.
struct ControlFileLines {
  std::vector<Text> lines;
};
ControlFileLines ReadControlLines(ByteSource& file);

// The notes for an operator about what a run takes silently but was probably not
// meant: one text per note, in the order of the file's lines.
std::vector<Text> ControlFileNotes(const ControlSettings& settings, const ControlFileLines& read);
std::vector<Text> CallLogNotes(const LogReading& reading, CalendarDay today);

}  // namespace korva
