/*
 * Turns the bytes of KORVA.CTL into settings by way of one table, which gives the field and the
 * normalisation of each line. ReadControlFile has ReadControlLines cut the input with a LineReader
 * and fill the settings through SettingsFromLines, then RequireWholeControlFile throws if fewer
 * than 13 lines were found. ReadControlLines alone hands back a short file as far as it goes. The
 * lookups by field search the same table, so the line numbers in messages follow its order.
 */
#include "settings/control_file.h"

#include "settings/line_reader.h"
#include "text/run_failure.h"

namespace korva {

// A row's place is its line number less 1, so moving a row changes which line fills its field. The
// dropped row must stay to keep the later ones in step.
const std::array<ControlLine, kControlLinesRead> kControlFileLayout = {{
    {&ControlSettings::graph_file_name, "graph file name", Normalisation::kAsRead, nullptr},
    {&ControlSettings::graph_directory, "graph directory", Normalisation::kAsRead, nullptr},
    {&ControlSettings::log_directory, "log directory", Normalisation::kAsRead, nullptr},
    {&ControlSettings::board_name, "board name", Normalisation::kAsRead, nullptr},
    {nullptr, "(not used)", Normalisation::kDropped, nullptr},
    {&ControlSettings::colour_option, "colour copy", Normalisation::kAsRead, nullptr},
    {&ControlSettings::bar_glyph, "bar character", Normalisation::kFirstByte, nullptr},
    {&ControlSettings::title_colour_name, "title colour", Normalisation::kUpperCased, "RED"},
    {&ControlSettings::name_colour_name, "board name colour", Normalisation::kUpperCased, "CYAN"},
    {&ControlSettings::frame_colour_name, "frame colour", Normalisation::kUpperCased, "BLUE"},
    {&ControlSettings::label_colour_name, "hour label colour", Normalisation::kUpperCased,
     "MAGENTA"},
    {&ControlSettings::bar_colour_name, "bar colour", Normalisation::kUpperCased, "GREEN"},
    {&ControlSettings::scale_colour_name, "scale colour", Normalisation::kUpperCased, "CYAN"},
    {&ControlSettings::web_file_name, "web copy", Normalisation::kAsRead, nullptr},
}};

namespace {

// A file saved with LF line ends reads as one long line whose LFs are its bytes; the
// operator needs to hear that, not only how many lines there were.
[[noreturn]] void FailShortFile(std::size_t lines_read, bool line_feeds_seen) {
  Text reason = lines_read == 0
                    ? Text("the control file KORVA.CTL is empty")
                    : "the control file KORVA.CTL ends after line " + NumberText(lines_read) +
                          " of " + NumberText(kControlLineCount);
  if (line_feeds_seen) {
    reason += "; its lines end in LF alone, and korva needs CR LF: " + Text(kLineEndFix);
  }
  throw RunFailure(reason);
}

Text Normalised(const Text& line, Normalisation normalisation) {
  switch (normalisation) {
    case Normalisation::kFirstByte:
      return LeftPart(line, 1);
    case Normalisation::kUpperCased:
      return UpperCased(line);
    default:
      return line;
  }
}

}  // namespace

std::size_t LineIndexFilling(Text ControlSettings::*field) {
  for (std::size_t index = 0; index < kControlLinesRead; ++index) {
    if (kControlFileLayout[index].field == field) {
      return index;
    }
  }
  throw RunFailure("no line of KORVA.CTL fills that setting");
}

const ControlLine& ControlLineFilling(Text ControlSettings::*field) {
  return kControlFileLayout[LineIndexFilling(field)];
}

Text LineFilling(Text ControlSettings::*field) {
  return "line " + NumberText(LineIndexFilling(field) + 1);
}

Text ControlFileLineFilling(Text ControlSettings::*field) {
  return LineFilling(field) + " of KORVA.CTL";
}

ControlFile ReadControlLines(ByteSource& file) {
  LineReader reader(file);
  ControlFile control;
  // AtEnd is asked before each line because ReadTextLine throws at the end of input.
  for (; control.lines_read < kControlLineCount && !reader.AtEnd(); ++control.lines_read) {
    control.lines[control.lines_read] = reader.ReadTextLine();
    // Must be taken before the next ReadTextLine, which overwrites it.
    control.line_ends[control.lines_read] = reader.LastLineEnd();
  }
  control.settings = SettingsFromLines(control.lines);
  if (control.lines_read < kControlLineCount) {
    return control;
  }
  if (!reader.AtEnd()) {
    control.line_14 = reader.ReadTextLine();
    // Stored directly, so the normalisation in the table's last row is not applied here.
    control.settings.web_file_name = *control.line_14;
  }
  return control;
}

void RequireWholeControlFile(const ControlFile& control) {
  if (control.lines_read < kControlLineCount) {
    bool line_feeds_seen = false;
    for (std::size_t index = 0; index < control.lines_read; ++index) {
      line_feeds_seen = line_feeds_seen || HoldsLineFeeds(control.lines[index]);
    }
    FailShortFile(control.lines_read, line_feeds_seen);
  }
}

ControlFile ReadControlFile(ByteSource& file) {
  ControlFile control = ReadControlLines(file);
  RequireWholeControlFile(control);
  return control;
}

ControlSettings SettingsFromLines(const ControlLines& lines) {
  ControlSettings settings;
  // Stops at 13 although the table has 14 rows: lines has only 13 entries, and ReadControlLines
  // fills the web copy itself.
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    const ControlLine& line = kControlFileLayout[index];
    if (line.field != nullptr) {
      settings.*line.field = Normalised(lines[index], line.normalisation);
    }
  }
  return settings;
}

ControlSettings ReadControlSettings(ByteSource& file) {
  return ReadControlFile(file).settings;
}

bool ColourCopyWanted(const ControlSettings& settings) {
  // The letter counts anywhere in the line, so "yes" and "maybe" both ask for the copy.
  return Contains(UpperCased(settings.colour_option), "Y");
}

}  // namespace korva
