#include "driver/check_report.h"

#include "calllog/call_log_scan.h"
#include "driver/run_phases.h"
#include "graph/graph_parts.h"
#include "platform/local_date.h"
#include "settings/colour_slots.h"
#include "settings/line_reader.h"

namespace korva {
namespace {

constexpr std::int64_t kScreenColumns = 80;

const Text kByteOrderMark = "\xEF\xBB\xBF";

// A label and its value, the values of the report standing in one column.
Text CountLine(const Text& label, const Text& value) {
  constexpr std::size_t kLabelWidth = 42;
  return "  " + label + Text(kLabelWidth - label.size(), ' ') + value;
}

Text Quoted(const Text& value) {
  return "\"" + VisibleText(value) + "\"";
}

Text HexByte(char byte) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  const auto value = static_cast<unsigned char>(byte);
  return Text("0x") + kHexDigits[value >> 4] + kHexDigits[value & 15];
}

bool StartsUtf8Sequence(const Text& line) {
  if (line.size() < 2) {
    return false;
  }
  const auto lead = static_cast<unsigned char>(line[0]);
  const auto next = static_cast<unsigned char>(line[1]);
  return lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF;
}

// The value of line `index` as the run takes it, with what the run makes of it where
// that is not plain from the value itself.
Text ValueAsTaken(const ControlFile& control, std::size_t index) {
  const ControlLine& line = kControlFileLayout[index];
  if (line.field == nullptr) {
    return Quoted(control.lines[index]);
  }
  const Text& value = control.settings.*line.field;
  const Text shown = Quoted(value);
  if (line.field == &ControlSettings::colour_option) {
    return shown +
           (ColourCopyWanted(control.settings) ? ": a colour copy too" : ": no colour copy");
  }
  if (line.normalisation == Normalisation::kFirstByte && control.lines[index].size() > 1) {
    return shown + " (the rest of the line is not used)";
  }
  if (line.default_colour != nullptr && !IsColourName(value)) {
    return shown + ": not one of the eight colours, so " + line.default_colour;
  }
  return shown;
}

Text ReportLabel(std::size_t index) {
  Text label = NumberText(index + 1);
  label = Text(4 - label.size(), ' ') + label + "  " + kControlFileLayout[index].meaning;
  return label + Text(label.size() < 25 ? 25 - label.size() : 1, ' ');
}

void AddNotes(std::vector<Text>& lines, const std::vector<Text>& notes) {
  for (const Text& note : notes) {
    lines.push_back("  Note: " + note);
  }
}

std::vector<Text> ColourLineNotes(const ControlFile& control) {
  std::vector<Text> notes;
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    const ControlLine& line = kControlFileLayout[index];
    if (line.default_colour != nullptr && !IsColourName(control.settings.*line.field)) {
      notes.push_back("line " + NumberText(index + 1) + ", the " + line.meaning + ", " +
                      Quoted(control.settings.*line.field) +
                      " is not one of BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE: "
                      "the colour copy uses " +
                      line.default_colour);
    }
  }
  return notes;
}

}  // namespace

LogReading ReadLogPlainly(ByteSource& log, CalendarDay today) {
  const Text key = DayKey(today);
  LineReader reader(log);
  LogReading reading;
  while (!reader.AtEnd()) {
    const Text line = reader.ReadTextLine();
    ++reading.lines;
    reading.line_feeds_inside_lines = reading.line_feeds_inside_lines || Contains(line, "\n");
    if (!Contains(line, key)) {
      continue;
    }
    ++reading.lines_of_today;
    if (Contains(line, "ANSWER")) {
      ++reading.answered_lines;
      if (HourOfAnsweredLine(line) == 0) {
        ++reading.uncounted_answered_lines;
      }
    }
  }
  return reading;
}

std::vector<Text> ControlFileReport(const ControlFile& control) {
  std::vector<Text> lines = {"KORVA.CTL, line by line, as korva takes it:"};
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    lines.push_back(ReportLabel(index) + ValueAsTaken(control, index));
  }
  AddNotes(lines, ControlFileNotes(control));
  return lines;
}

std::vector<Text> ControlFileNotes(const ControlFile& control) {
  const ControlLines& read = control.lines;
  const ControlSettings& settings = control.settings;
  std::vector<Text> notes;
  for (const Text& line : read) {
    if (Contains(line, "\n")) {
      notes.push_back(
          "KORVA.CTL has lines that end in LF alone: korva needs CR LF, and takes each such "
          "LF as part of a line");
      break;
    }
  }
  if (read[0].compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    notes.push_back(
        "KORVA.CTL starts with a UTF-8 byte-order mark: its 3 bytes are part of the graph "
        "file name (line 1); save the file without it");
  }
  if (StartsUtf8Sequence(read[6])) {
    notes.push_back("the bar character (line 7) is the first byte, " + HexByte(read[6][0]) +
                    ", of a UTF-8 character: korva draws the bars with that byte alone, as "
                    "code page 437 shows it; save the file in code page 437");
  }
  const std::int64_t indent = NameIndentFor(settings.board_name);
  const auto length = static_cast<std::int64_t>(settings.board_name.size());
  if (indent >= 0 && indent + length > kScreenColumns) {
    notes.push_back("the board name (line 4) is " + NumberText(settings.board_name.size()) +
                    " bytes: its line in the graph is wider than 80 columns and wraps an "
                    "80-column screen");
  }
  const std::vector<Text> colour_notes = ColourLineNotes(control);
  notes.insert(notes.end(), colour_notes.begin(), colour_notes.end());
  return notes;
}

std::vector<Text> CallLogReport(const Text& log_host_path, const LogReading& reading,
                                CalendarDay today, const HourTally& tally) {
  std::uint64_t answered_calls = 0;
  Text per_hour;
  for (int hour = 1; hour <= 24; ++hour) {
    answered_calls += tally.Calls(hour);
    per_hour += " " + NumberText(tally.Calls(hour));
  }
  std::vector<Text> lines = {
      "",
      "The call log " + VisibleText(log_host_path) + " today (" + Quoted(DayKey(today)) + "):",
      CountLine("lines in the log", NumberText(reading.lines)),
      CountLine("lines of today", NumberText(reading.lines_of_today)),
      CountLine("answered lines of today", NumberText(reading.answered_lines)),
      CountLine("answered calls the graph draws", NumberText(answered_calls)),
      CountLine("answered lines whose hour counts nowhere",
                NumberText(reading.uncounted_answered_lines)),
      CountLine("calls per hour, 1 to 24", per_hour.substr(1)),
  };
  AddNotes(lines, CallLogNotes(reading, today));
  return lines;
}

std::vector<Text> CallLogNotes(const LogReading& reading, CalendarDay today) {
  std::vector<Text> notes;
  if (reading.line_feeds_inside_lines) {
    notes.push_back(
        "the call log has lines that end in LF alone: korva takes such LFs as part of a "
        "line, so the lines they end are read as one");
  }
  if (reading.lines_of_today == 0) {
    notes.push_back("no line of the call log is of today: none holds " + Quoted(DayKey(today)) +
                    ", so the graph is empty");
  }
  if (reading.uncounted_answered_lines > 0) {
    notes.push_back(NumberText(reading.uncounted_answered_lines) +
                    " answered lines of today have an hour field (columns 7 and 8) that is "
                    "not a whole 1 to 24 (such as 00) and count in no hour");
  }
  const Text zone = TimeZoneNote();  // today is then the date in UTC
  if (!zone.empty()) {
    notes.push_back(VisibleText(zone));
  }
  return notes;
}

}  // namespace korva
