#include "driver/call_log_report.h"

#include <algorithm>

#include "calllog/log_format.h"
#include "driver/report_lines.h"
#include "graph/graph_parts.h"
#include "settings/line_reader.h"

namespace korva {
namespace {

// Where a line's hour stands, counted from 0: columns 7 and 8, then the ":" of the
// time in a line such as "12-24 14:07 Node 1 ANSWER".
constexpr std::size_t kHourColumn = 6;
constexpr std::size_t kHourWidth = 2;
constexpr std::size_t kAfterHourColumn = kHourColumn + kHourWidth;

Text DayWords(ReportDay day) {
  return day.given ? "the day given" : "today";
}

// "1 answered line of today says", "2 answered lines of today say": the verb `one`
// for one line, `more` for more.
Text AnsweredLines(std::uint64_t count, ReportDay day, const Text& one, const Text& more) {
  return NumberText(count) + (count == 1 ? " answered line of " : " answered lines of ") +
         DayWords(day) + " " + (count == 1 ? one : more);
}

Text HourName(int hour) {
  return NumberText(static_cast<std::uint64_t>(hour)) + " (" + HourNumber(hour) + HourWord(hour) +
         ")";
}

// Fewer calls than this may well all fall in one hour, early in a day or on a quiet
// board, and say nothing of how the log is written.
constexpr std::uint64_t kFewestCallsInOneHourNoted = 5;

// The one hour that holds every answered call, when there are enough calls and they
// all stand in one hour; 0 otherwise.
int OnlyHour(const HourTally& tally) {
  int only = 0;
  std::uint64_t calls = 0;
  for (int hour = 1; hour <= 24; ++hour) {
    if (tally.Calls(hour) == 0) {
      continue;
    }
    if (only != 0) {
      return 0;
    }
    only = hour;
    calls = tally.Calls(hour);
  }
  return calls >= kFewestCallsInOneHourNoted ? only : 0;
}

// The shown line in quotes, and under it carets beneath the two columns of its hour.
Text LineWithItsHour(const LogReading& reading) {
  const Text& line = reading.shown_line;
  const std::size_t before = VisibleText(line.substr(0, kHourColumn)).size();
  const Text field = line.size() > kHourColumn ? line.substr(kHourColumn, kHourWidth) : Text();
  const int hour = HourOfAnsweredLine(line);
  const Text read_as = hour == 0 ? "counts in no hour" : "read as hour " + HourName(hour);
  const Text indent(2, ' ');
  const std::size_t carets = std::max<std::size_t>(VisibleText(field).size(), 1);
  return indent + Quoted(line) + (reading.shown_line_cut ? "..." : "") + kNoteLineBreak + indent +
         Text(1 + before, ' ') + Text(carets, '^') + " " + read_as;
}

// A log whose date or time is written another way (the date as 2026-12-24, the time
// before the date) has something else than the hour in columns 7 and 8: every call
// then counts in one hour, or in none.
std::vector<Text> HourFieldNotes(const LogReading& reading, ReportDay day, const HourTally& tally) {
  std::vector<Text> findings;
  const int only_hour = OnlyHour(tally);
  if (only_hour != 0) {
    findings.push_back("all " + NumberText(tally.Calls(only_hour)) + " answered calls of " +
                       DayWords(day) + " count in one hour, " + HourName(only_hour));
  }
  if (reading.hours_without_colon > 0) {
    findings.push_back(NumberText(reading.hours_without_colon) + " of the " +
                       AnsweredLines(reading.answered_lines, day, "has", "have") +
                       " no \":\" after the hour field");
  }
  if (findings.empty()) {
    return {};
  }
  Text note = findings[0];
  for (std::size_t index = 1; index < findings.size(); ++index) {
    note += ", and " + findings[index];
  }
  note +=
      ": korva reads a call's hour from columns 7 and 8, as in \"12-24 14:07 Node 1 "
      "ANSWER\"; is the log's date or time written another way? One answered line of " +
      DayWords(day) + ", with the two columns read as its hour:";
  return {note + kNoteLineBreak + LineWithItsHour(reading)};
}

void KeepShownLine(LogReading& reading, const Text& line) {
  reading.shown_line = LeftPart(line, kShownLineBytes);
  reading.shown_line_cut = line.size() > kShownLineBytes;
}

void ReadAnsweredLine(LogReading& reading, const Text& line) {
  ++reading.answered_lines;
  if (HourOfAnsweredLine(line) == 0) {
    ++reading.uncounted_answered_lines;
  }
  if (Contains(line, "NO ANSWER")) {
    ++reading.no_answer_lines;
  }
  const bool without_colon = line.size() <= kAfterHourColumn || line[kAfterHourColumn] != ':';
  if (without_colon) {
    ++reading.hours_without_colon;
  }
  if (reading.answered_lines == 1 || (without_colon && reading.hours_without_colon == 1)) {
    KeepShownLine(reading, line);
  }
}

}  // namespace

LogReading ReadLogPlainly(ByteSource& log, CalendarDay today) {
  const Text key = DayKey(today);
  LineReader reader(log);
  LogReading reading;
  while (!reader.AtEnd()) {
    const Text line = reader.ReadTextLine();
    ++reading.lines;
    reading.line_feeds_inside_lines = reading.line_feeds_inside_lines || HoldsLineFeeds(line);
    if (!Contains(line, key)) {
      continue;
    }
    ++reading.lines_of_today;
    if (Contains(line, kAnswered)) {
      ReadAnsweredLine(reading, line);
    }
  }
  return reading;
}

std::vector<Text> CallLogReport(const Text& log_host_path, const LogReading& reading, ReportDay day,
                                const HourTally& tally, const Text& zone_note) {
  std::uint64_t answered_calls = 0;
  Text per_hour;
  for (int hour = 1; hour <= 24; ++hour) {
    answered_calls += tally.Calls(hour);
    per_hour += " " + NumberText(tally.Calls(hour));
  }
  const Text of_day = " of " + DayWords(day);
  const Text heading = day.given ? " on the day given (" : " today (";
  std::vector<Text> lines = {
      "",
      "The call log " + VisibleText(log_host_path) + heading + Quoted(DayKey(day.day)) + "):",
      CountLine("lines in the log", NumberText(reading.lines)),
      CountLine("lines" + of_day, NumberText(reading.lines_of_today)),
      CountLine("answered lines" + of_day, NumberText(reading.answered_lines)),
      CountLine("answered calls the graph draws", NumberText(answered_calls)),
      CountLine("answered lines whose hour counts nowhere",
                NumberText(reading.uncounted_answered_lines)),
      CountLine("calls per hour, 1 to 24", per_hour.substr(1)),
  };
  AddNotes(lines, CallLogNotes(reading, day, tally, zone_note));
  return lines;
}

std::vector<Text> CallLogNotes(const LogReading& reading, ReportDay day, const HourTally& tally,
                               const Text& zone_note) {
  std::vector<Text> notes;
  if (reading.line_feeds_inside_lines) {
    notes.push_back(
        "the call log has lines that end in LF alone: korva takes such LFs as part of a "
        "line, so the lines they end are read as one");
  }
  if (reading.lines_of_today == 0) {
    notes.push_back("no line of the call log is of " + DayWords(day) + ": none holds " +
                    Quoted(DayKey(day.day)) + ", so the graph is empty");
  }
  if (reading.uncounted_answered_lines > 0) {
    const bool one = reading.uncounted_answered_lines == 1;
    notes.push_back(AnsweredLines(reading.uncounted_answered_lines, day, "has", "have") +
                    " an hour field (columns 7 and 8) that is not a whole 1 to 24 (such as 00), "
                    "and " +
                    (one ? "counts" : "count") + " in no hour");
  }
  const std::vector<Text> hour_notes = HourFieldNotes(reading, day, tally);
  notes.insert(notes.end(), hour_notes.begin(), hour_notes.end());
  if (reading.no_answer_lines > 0) {
    notes.push_back(AnsweredLines(reading.no_answer_lines, day, "says", "say") +
                    " \"NO ANSWER\": korva counts a line as an answered call when it holds "
                    "\"ANSWER\" anywhere, as the board's own tools count them, so " +
                    (reading.no_answer_lines == 1 ? "it counts" : "these count") + " too");
  }
  if (!day.given && !zone_note.empty()) {  // today is then the date in UTC
    notes.push_back(VisibleText(zone_note));
  }
  return notes;
}

}  // namespace korva
