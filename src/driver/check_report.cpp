#include "driver/check_report.h"

#include "driver/report_lines.h"
#include "graph/ansi_screen.h"
#include "graph/graph_parts.h"
#include "graph/web_graph.h"
#include "settings/colour_slots.h"
#include "settings/line_reader.h"

namespace korva {
namespace {

const Text kByteOrderMark = "\xEF\xBB\xBF";

Text UpperHex(unsigned char value) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  return Text(1, kHexDigits[value >> 4]) + kHexDigits[value & 15];
}

bool StartsUtf8Sequence(const Text& line) {
  if (line.size() < 2) {
    return false;
  }
  const auto lead = static_cast<unsigned char>(line[0]);
  const auto next = static_cast<unsigned char>(line[1]);
  return lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF;
}

// The bar character as its byte and, above 127, its glyph: `"\xDB" (X)`, X being byte
// 219 itself, which the console shows as the full block it is in code page 437 (on a
// UTF-8 terminal converted, as everything korva shows). Redirected, the report stays
// code page 437 like the graph, and the written-out byte reads in any locale.
Text BarCharacterShown(const Text& bar_glyph) {
  if (bar_glyph.empty()) {
    return Quoted(bar_glyph);
  }
  const auto byte = static_cast<unsigned char>(bar_glyph[0]);
  if (byte >= 32 && byte < 127) {
    return Quoted(bar_glyph);
  }
  const Text shown = "\"\\x" + UpperHex(byte) + "\"";
  return byte < 128 ? shown : shown + " (" + bar_glyph + ")";
}

// The spaces at the ends of a value that holds more than spaces.
struct OuterSpaces {
  std::size_t count = 0;
  Text where;  // "before", "after" or "around"; empty when there are none
};

OuterSpaces SpacesAround(const Text& value) {
  const Text bare = StrippedOfSpaces(value);
  OuterSpaces spaces;
  if (bare.empty() || bare.size() == value.size()) {
    return spaces;
  }
  spaces.count = value.size() - bare.size();
  const bool before = value.front() == ' ';
  const bool after = value.back() == ' ';
  spaces.where = before && after ? "around" : before ? "before" : "after";
  return spaces;
}

// "a space after", "2 spaces around", as a note says what a value has.
Text SpacesHeld(const OuterSpaces& spaces) {
  return (spaces.count == 1 ? Text("a space ") : NumberText(spaces.count) + " spaces ") +
         spaces.where;
}

// The colour named, when spaces before or after it are all that keeps it from counting.
Text ColourBehindSpaces(const Text& value) {
  const Text bare = StrippedOfSpaces(value);
  return !SpacesAround(value).where.empty() && IsColourName(bare) ? bare : Text();
}

// Why a colour line's value names none of the eight colours.
Text WhyNoColour(const Text& value) {
  const Text colour = ColourBehindSpaces(value);
  if (colour.empty()) {
    return "not one of the eight colours";
  }
  const OuterSpaces spaces = SpacesAround(value);
  const bool one = spaces.count == 1;
  return Text(one ? "the space " : "the spaces ") + spaces.where + " " + colour +
         (one ? " makes" : " make") + " it no colour name";
}

// The value of line `index` as the run takes it, with what the run makes of it where
// that is not plain from the value itself.
Text ValueAsTaken(const ControlFile& control, std::size_t index) {
  const ControlLine& line = kControlFileLayout[index];
  if (line.field == nullptr) {
    return Quoted(control.lines[index]);
  }
  const Text& value = control.settings.*line.field;
  if (line.normalisation == Normalisation::kFirstByte) {
    const Text shown = BarCharacterShown(value);
    return control.lines[index].size() > 1 ? shown + " (the rest of the line is not used)" : shown;
  }
  const Text shown = Quoted(value);
  if (line.field == &ControlSettings::colour_option) {
    return shown +
           (ColourCopyWanted(control.settings) ? ": a colour copy too" : ": no colour copy");
  }
  if (line.default_colour != nullptr && !IsColourName(value)) {
    return shown + ": " + WhyNoColour(value) + ", so " + line.default_colour;
  }
  return shown;
}

Text ReportLabel(std::size_t index) {
  Text label = NumberText(index + 1);
  label = Text(4 - label.size(), ' ') + label + "  " + kControlFileLayout[index].meaning;
  return label + Text(label.size() < 25 ? 25 - label.size() : 1, ' ');
}

Text LineNamed(std::size_t index) {
  return "line " + NumberText(index + 1) + ", the " + kControlFileLayout[index].meaning + ", ";
}

std::vector<Text> ColourLineNotes(const ControlFile& control) {
  std::vector<Text> notes;
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    const ControlLine& line = kControlFileLayout[index];
    if (line.default_colour == nullptr || IsColourName(control.settings.*line.field)) {
      continue;
    }
    const Text& value = control.settings.*line.field;
    const Text colour = ColourBehindSpaces(value);
    if (colour.empty()) {
      notes.push_back(LineNamed(index) + Quoted(value) +
                      " is not one of BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE: "
                      "the colour copy uses " +
                      line.default_colour);
    } else {
      notes.push_back(LineNamed(index) + Quoted(value) + " has " + SpacesHeld(SpacesAround(value)) +
                      " " + colour +
                      ": a colour name counts only with nothing before or after it, so the "
                      "colour copy uses the line's default, " +
                      line.default_colour);
    }
  }
  return notes;
}

bool NamesAFileOrFolder(const ControlLine& line) {
  return line.field == &ControlSettings::graph_file_name ||
         line.field == &ControlSettings::graph_directory ||
         line.field == &ControlSettings::log_directory;
}

// A space at either end of a file's or a folder's name is part of the name.
std::vector<Text> SpacedNameNotes(const ControlFile& control) {
  std::vector<Text> notes;
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    if (!NamesAFileOrFolder(kControlFileLayout[index])) {
      continue;
    }
    const Text& value = control.lines[index];
    const OuterSpaces spaces = SpacesAround(value);
    if (!spaces.where.empty()) {
      notes.push_back(LineNamed(index) + Quoted(value) + " has " + SpacesHeld(spaces) +
                      " it, part of the name: korva takes " + Quoted(value) +
                      " as it stands, not " + Quoted(StrippedOfSpaces(value)));
    }
  }
  return notes;
}

// A CR added to lines that already ended in CR LF (a fix for LF line ends run twice)
// gives CR CR LF: a line ended by its CR alone, then an empty line ended by CR LF.
std::vector<Text> DoubledCrNotes(const ControlFile& control) {
  for (std::size_t index = 0; index + 1 < kControlLineCount; ++index) {
    if (control.line_ends[index] == LineEnd::kCr && control.lines[index + 1].empty() &&
        control.line_ends[index + 1] == LineEnd::kCrLf) {
      return {
          "KORVA.CTL has lines that end in CR CR LF, as a fix for LF line ends gives "
          "when it runs twice: korva reads CR CR LF as two line ends, so line " +
          NumberText(index + 2) +
          " is read empty and every line after it one place down; give each line one "
          "CR LF (sed -i 's/\\r*$/\\r/' KORVA.CTL does)"};
    }
  }
  return {};
}

std::vector<Text> EncodingNotes(const ControlLines& read) {
  std::vector<Text> notes;
  for (const Text& line : read) {
    if (HoldsLineFeeds(line)) {
      notes.push_back(
          "KORVA.CTL has lines that end in LF alone: korva needs CR LF, and takes each such "
          "LF as part of a line; " +
          Text(kLineEndFix));
      break;
    }
  }
  if (read[0].compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    notes.push_back(
        "KORVA.CTL starts with a UTF-8 byte-order mark: its 3 bytes are part of the graph "
        "file name (" +
        LineFilling(&ControlSettings::graph_file_name) + "); save the file without it");
  }
  const Text& bar_line = read[LineIndexFilling(&ControlSettings::bar_glyph)];
  if (StartsUtf8Sequence(bar_line)) {
    notes.push_back("the bar character (" + LineFilling(&ControlSettings::bar_glyph) +
                    ") is the first byte, 0x" + UpperHex(static_cast<unsigned char>(bar_line[0])) +
                    ", of a UTF-8 character: korva draws the bars with that byte alone, as "
                    "code page 437 shows it; save the file in code page 437");
  }
  return notes;
}

void Append(std::vector<Text>& notes, const std::vector<Text>& more) {
  notes.insert(notes.end(), more.begin(), more.end());
}

}  // namespace

std::vector<Text> ControlFileReport(const ControlFile& control) {
  std::vector<Text> lines = {"KORVA.CTL, line by line, as korva takes it:"};
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    lines.push_back(ReportLabel(index) + ValueAsTaken(control, index));
  }
  if (control.line_14) {
    const bool wanted = WebCopyWanted(*control.line_14);
    lines.push_back(ReportLabel(kWebCopyLine) + Quoted(*control.line_14) +
                    (wanted ? ": a web copy too" : ": no web copy"));
  }
  AddNotes(lines, ControlFileNotes(control));
  return lines;
}

std::vector<Text> CutControlFileReport(const ControlFile& control) {
  std::vector<Text> lines = {"KORVA.CTL, line by line, as korva reads it:"};
  for (std::size_t index = 0; index < control.lines_read; ++index) {
    lines.push_back(ReportLabel(index) + Quoted(control.lines[index]));
  }
  lines.push_back("      (KORVA.CTL ends here, after line " + NumberText(control.lines_read) +
                  " of " + NumberText(kControlLineCount) + ")");
  AddNotes(lines, EncodingNotes(control.lines));
  return lines;
}

std::vector<Text> ControlFileNotes(const ControlFile& control) {
  const ControlSettings& settings = control.settings;
  std::vector<Text> notes = DoubledCrNotes(control);
  Append(notes, EncodingNotes(control.lines));
  Append(notes, SpacedNameNotes(control));
  const std::int64_t indent = NameIndentFor(settings.board_name);
  const auto length = static_cast<std::int64_t>(settings.board_name.size());
  if (indent >= 0 && indent + length > kScreenColumns) {
    notes.push_back("the board name (" + LineFilling(&ControlSettings::board_name) + ") is " +
                    NumberText(settings.board_name.size()) +
                    " bytes: its line in the graph is wider than 80 columns and wraps an "
                    "80-column screen");
  }
  Append(notes, ColourLineNotes(control));
  const Text no_web_copy = control.line_14 ? WhyNoWebCopy(*control.line_14) : Text();
  if (!no_web_copy.empty()) {
    notes.push_back(LineNamed(kWebCopyLine) + Quoted(*control.line_14) +
                    " names no web copy: " + no_web_copy +
                    "; korva takes it for a note of the board's and writes no web copy");
  }
  return notes;
}

}  // namespace korva
