#include "driver/board_check.h"

#include <array>

#include "driver/error_trap.h"
#include "driver/run_driver.h"
#include "graph/colour_graph.h"
#include "graph/plain_graph.h"
#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_reading.h"
#include "platform/local_date.h"
#include "platform/process.h"
#include "settings/colour_slots.h"
#include "settings/line_reader.h"

namespace korva {
namespace {

constexpr std::size_t kControlLines = 13;
constexpr std::int64_t kScreenColumns = 80;

struct LineMeaning {
  const char* meaning;
  const char* fallback_colour;  // for the colour lines: what an unknown name gives
};

const std::array<LineMeaning, kControlLines> kLineMeanings = {{
    {"graph file name", nullptr},
    {"graph directory", nullptr},
    {"log directory", nullptr},
    {"board name", nullptr},
    {"(not used)", nullptr},
    {"colour copy", nullptr},
    {"bar character", nullptr},
    {"title colour", "RED"},
    {"board name colour", "CYAN"},
    {"frame colour", "BLUE"},
    {"hour label colour", "MAGENTA"},
    {"bar colour", "GREEN"},
    {"scale colour", "CYAN"},
}};

const Text kByteOrderMark = "\xEF\xBB\xBF";

void PrintLine(const Text& line) {
  WriteConsole(line + kHostLineEnd);
}

// A label and its value, the values of the report standing in one column.
void PrintCountLine(const Text& label, const Text& value) {
  constexpr std::size_t kLabelWidth = 42;
  PrintLine("  " + label + Text(kLabelWidth - label.size(), ' ') + value);
}

Text Quoted(const Text& value) {
  return "\"" + VisibleText(value) + "\"";
}

Text HexByte(char byte) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  const auto value = static_cast<unsigned char>(byte);
  return Text("0x") + kHexDigits[value >> 4] + kHexDigits[value & 15];
}

bool IsKnownColour(const Text& upper_cased_name) {
  return ColourSlotFor(upper_cased_name, "") != ColourSlotFor("", "");
}

std::array<const Text*, 6> ColourNames(const ControlSettings& settings) {
  return {&settings.title_colour_name, &settings.name_colour_name, &settings.frame_colour_name,
          &settings.label_colour_name, &settings.bar_colour_name,  &settings.scale_colour_name};
}

// The value of each line as the run takes it.
Text ValueAsTaken(const ControlSettings& settings, const ControlFileLines& read,
                  std::size_t number) {
  switch (number) {
    case 1:
      return Quoted(settings.graph_file_name);
    case 2:
      return Quoted(settings.graph_directory);
    case 3:
      return Quoted(settings.log_directory);
    case 4:
      return Quoted(settings.board_name);
    case 5:
      return Quoted(read.lines[4]);
    case 6:
      return Quoted(settings.colour_option) +
             (ColourCopyWanted(settings) ? ": a colour copy too" : ": no colour copy");
    case 7: {
      Text shown = Quoted(settings.bar_glyph);
      if (read.lines[6].size() > 1) {
        shown += " (the rest of the line is not used)";
      }
      return shown;
    }
    default: {
      const Text& name = *ColourNames(settings)[number - 8];
      const Text shown = Quoted(name);
      return IsKnownColour(name) ? shown
                                 : shown + ": not one of the eight colours, so " +
                                       kLineMeanings[number - 1].fallback_colour;
    }
  }
}

bool StartsUtf8Sequence(const Text& line) {
  if (line.size() < 2) {
    return false;
  }
  const auto lead = static_cast<unsigned char>(line[0]);
  const auto next = static_cast<unsigned char>(line[1]);
  return lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF;
}

// The log and what it holds today, read as a run reads it and once more plainly.
void ReportCallLog(const ControlSettings& settings, CalendarDay today, const HourTally& tally) {
  const Text log_path = CallLogPath(settings.log_directory);
  const LogReading reading = ReadLogPlainly(*OpenForReading(log_path), today);
  std::uint64_t answered_calls = 0;
  Text per_hour;
  for (int hour = 1; hour <= 24; ++hour) {
    answered_calls += tally.Calls(hour);
    per_hour += " " + NumberText(tally.Calls(hour));
  }
  PrintLine("");
  PrintLine("The call log " + VisibleText(HostPath(log_path)) + " today (" + Quoted(DayKey(today)) +
            "):");
  PrintCountLine("lines in the log", NumberText(reading.lines));
  PrintCountLine("lines of today", NumberText(reading.lines_of_today));
  PrintCountLine("answered lines of today", NumberText(reading.answered_lines));
  PrintCountLine("answered calls the graph draws", NumberText(answered_calls));
  PrintCountLine("answered lines whose hour counts nowhere",
                 NumberText(reading.uncounted_answered_lines));
  PrintCountLine("calls per hour, 1 to 24", per_hour.substr(1));
  for (const Text& note : CallLogNotes(reading, today)) {
    PrintLine("  Note: " + note);
  }
  const Text zone = TimeZoneNote();  // today is then the date in UTC
  if (!zone.empty()) {
    PrintLine("  Note: " + VisibleText(zone));
  }
}

void ReportControlFile(const ControlSettings& settings, const ControlFileLines& read) {
  PrintLine("KORVA.CTL, line by line, as korva takes it:");
  for (std::size_t number = 1; number <= kControlLines; ++number) {
    Text label = NumberText(number);
    label = Text(4 - label.size(), ' ') + label + "  " + kLineMeanings[number - 1].meaning;
    label += Text(label.size() < 25 ? 25 - label.size() : 1, ' ');
    PrintLine(label + ValueAsTaken(settings, read, number));
  }
  for (const Text& note : ControlFileNotes(settings, read)) {
    PrintLine("  Note: " + note);
  }
}

// What the graph writers get in place of files: they make every check of a run, and
// their bytes go nowhere.
class DiscardedFile final : public ByteSink {
 public:
  void Write(const Text&) override {}
  void Close() override {}
};

std::unique_ptr<ByteSink> DiscardedFileFor(const Text&) {
  return std::make_unique<DiscardedFile>();
}

void CheckPhases() {
  PrintLine("korva " KORVA_VERSION " --check: the board in this folder, as a run would find it");
  PrintLine("");
  RequireControlFile();
  const auto board = LockBoard(kControlFileName);
  const ControlSettings settings = ReadControlFile();
  ReportControlFile(settings, ReadControlLines(*OpenForReading(kControlFileName)));
  const ColourSlots slots = BuildColourSlots(settings);
  CheckedProgressText(settings);
  RequireCallLog(settings);
  const CalendarDay today = TodayLocal();
  const HourTally tally = ScanCallLog(settings.log_directory, today);
  ReportCallLog(settings, today, tally);
  const OutputOpener open = GraphOpener(settings, DiscardedFileFor);
  const std::int64_t name_indent = WritePlainGraph(settings, tally, open);
  CheckedDisplayCommand(settings);
  if (ColourCopyWanted(settings)) {
    WriteColourGraph(settings, slots, tally, name_indent, open);
  }
  PrintLine("");
  PrintLine("A run would succeed.");
}

void PrintFailedVerdict() {
  PrintLine("");
  PrintLine("A run would fail: the reason is on standard error.");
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

ControlFileLines ReadControlLines(ByteSource& file) {
  LineReader reader(file);
  ControlFileLines read;
  while (read.lines.size() < kControlLines && !reader.AtEnd()) {
    read.lines.push_back(reader.ReadTextLine());
  }
  read.lines.resize(kControlLines);
  return read;
}

std::vector<Text> ControlFileNotes(const ControlSettings& settings, const ControlFileLines& read) {
  std::vector<Text> notes;
  for (const Text& line : read.lines) {
    if (Contains(line, "\n")) {
      notes.push_back(
          "KORVA.CTL has lines that end in LF alone: korva needs CR LF, and takes each such "
          "LF as part of a line");
      break;
    }
  }
  if (read.lines[0].compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    notes.push_back(
        "KORVA.CTL starts with a UTF-8 byte-order mark: its 3 bytes are part of the graph "
        "file name (line 1); save the file without it");
  }
  if (StartsUtf8Sequence(read.lines[6])) {
    notes.push_back("the bar character (line 7) is the first byte, " + HexByte(read.lines[6][0]) +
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
  for (std::size_t number = 8; number <= kControlLines; ++number) {
    const Text& name = *ColourNames(settings)[number - 8];
    if (!IsKnownColour(name)) {
      notes.push_back("line " + NumberText(number) + ", the " + kLineMeanings[number - 1].meaning +
                      ", " + Quoted(name) + " is not one of BLACK, RED, GREEN, YELLOW, BLUE, " +
                      "MAGENTA, CYAN, WHITE: the colour copy uses " +
                      kLineMeanings[number - 1].fallback_colour);
    }
  }
  return notes;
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
  return notes;
}

int CheckBoard() {
  PrepareProcess();
  return ErrorTrap().Guard(CheckPhases, PrintFailedVerdict);
}

}  // namespace korva
