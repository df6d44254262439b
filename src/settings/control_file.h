#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "settings/line_reader.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// The run's settings, one field per line of the control file KORVA.CTL (line 5 is
// read and dropped). Filled once from the file's lines and read-only afterwards.
struct ControlSettings {
  Text graph_file_name;    // line 1, as read
  Text graph_directory;    // line 2, as read
  Text log_directory;      // line 3, as read
  Text board_name;         // line 4, as read
  Text colour_option;      // line 6, as read, case included
  Text bar_glyph;          // line 7, cut to its first byte (empty when the line is)
  Text title_colour_name;  // lines 8 to 13, upper-cased
  Text name_colour_name;
  Text frame_colour_name;
  Text label_colour_name;
  Text bar_colour_name;
  Text scale_colour_name;
  Text web_file_name;  // line 14 where there is one, as read; empty where there is none
};

// The control file's name, looked up in the current directory.
inline const char kControlFileName[] = "korva.ctl";

// The lines a control file must have; a 14th, where there is one, may name a web copy.
constexpr std::size_t kControlLineCount = 13;
constexpr std::size_t kWebCopyLine = 13;  // line 14, counted from 0
constexpr std::size_t kControlLinesRead = 14;

// How a line's bytes become its setting.
enum class Normalisation {
  kAsRead,      // nothing trimmed, case kept
  kFirstByte,   // cut to its first byte
  kUpperCased,  // a-z become A-Z, every other byte stays
  kDropped,     // read so that the lines after it keep their places, then not used
};

// One line of KORVA.CTL: the setting it fills, what it means to an operator, how it
// is normalised and, for a colour line, the colour that a name outside the eight gives.
struct ControlLine {
  Text ControlSettings::*field;  // null for the dropped line
  const char* meaning;
  Normalisation normalisation;
  const char* default_colour;  // null but for the colour lines
};

// The control file's layout, line 1 first (line 14 last, which a file need not have):
// the one description of KORVA.CTL that the reader, the colour slots, the check's report
// and every reason that names a line all take from.
extern const std::array<ControlLine, kControlLinesRead> kControlFileLayout;

// The row of the layout that fills `field`.
const ControlLine& ControlLineFilling(Text ControlSettings::*field);

// The index, from 0, of the line that fills `field`.
std::size_t LineIndexFilling(Text ControlSettings::*field);

// "line 2": which line of KORVA.CTL fills `field`, as a reason that names KORVA.CTL
// already says it.
Text LineFilling(Text ControlSettings::*field);

// "line 2 of KORVA.CTL": where a reason says a setting comes from.
Text ControlFileLineFilling(Text ControlSettings::*field);

// The 13 lines as the line rule gives them, before any is normalised.
using ControlLines = std::array<Text, kControlLineCount>;

// How each of the 13 lines ended.
using ControlLineEnds = std::array<LineEnd, kControlLineCount>;

// The control file as read: its lines, how each ended, line 14 where it has one, and
// the settings they give.
struct ControlFile {
  std::size_t lines_read = 0;  // fewer than 13 where the file ends too soon
  ControlLines lines;
  ControlLineEnds line_ends{};
  std::optional<Text> line_14;
  ControlSettings settings;
};

// Reads the 13 lines of KORVA.CTL, open as `file`, and line 14 where there is one, which
// may name a web copy (a board may keep notes there too); lines after it are never
// read. A file that ends before its 13th line has begun is a RunFailure. No line's
// content is ever a failure.
ControlFile ReadControlFile(ByteSource& file);

// What ReadControlFile reads, as far as the file goes: `lines_read` says how far, the
// lines after it empty.
ControlFile ReadControlLines(ByteSource& file);

// The RunFailure of a control file that ends before its 13th line, saying why where it
// can: LF line ends, and how to convert them.
void RequireWholeControlFile(const ControlFile& control);

// How an operator gives a control file with LF line ends the CR LF korva needs.
inline const char kLineEndFix[] =
    "convert them (unix2dos KORVA.CTL, or sed -i 's/\\r*$/\\r/' KORVA.CTL)";

// Each line normalised into its field, as the layout says.
ControlSettings SettingsFromLines(const ControlLines& lines);

// The settings ReadControlFile(file) gives.
ControlSettings ReadControlSettings(ByteSource& file);

// Whether the colour option (line 6) asks for the colour copy: it holds a "y" or "Y".
bool ColourCopyWanted(const ControlSettings& settings);

}  // namespace korva
