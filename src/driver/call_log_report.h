#pragma once

// What `korva --check` tells an operator about the call log: what a run reads there
// for the day, and notes on what it reads differently from what an operator expects.

#include <cstdint>
#include <vector>

#include "calllog/hour_tally.h"
#include "text/byte_stream.h"
#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

// What a plain reading of the call log shows beside the scan's tally.
struct LogReading {
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::uint64_t answered_lines = 0;            // lines of today holding "ANSWER"
  std::uint64_t uncounted_answered_lines = 0;  // of those, hour field not 1 to 24
  std::uint64_t no_answer_lines = 0;           // of those, holding "NO ANSWER"
  std::uint64_t hours_without_colon = 0;       // of those, no ":" after the hour field
  bool line_feeds_inside_lines = false;        // LF without CR: a log saved with LF ends
  // The first answered line of today with no ":" after its hour field, or else the
  // first answered line of today; cut to its first kShownLineBytes bytes.
  Text shown_line;
  bool shown_line_cut = false;
};
constexpr std::size_t kShownLineBytes = 64;
LogReading ReadLogPlainly(ByteSource& log, CalendarDay today);

// The day looked at: today, or the day --day gave.
struct ReportDay {
  CalendarDay day;
  bool given = false;  // by --day
};

// The report's lines on the call log, `log_host_path` being where it was read and
// `zone_note` the host's note on the time zone today is taken in (empty: none).
std::vector<Text> CallLogReport(const Text& log_host_path, const LogReading& reading, ReportDay day,
                                const HourTally& tally, const Text& zone_note);

// The notes on the call log, one text per note.
std::vector<Text> CallLogNotes(const LogReading& reading, ReportDay day, const HourTally& tally,
                               const Text& zone_note);

}  // namespace korva
