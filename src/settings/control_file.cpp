#include "settings/control_file.h"

#include <array>

#include "platform/file_reading.h"
#include "settings/line_reader.h"
#include "text/run_failure.h"

namespace korva {
namespace {

constexpr int kControlLines = 13;

// A file saved with LF line ends reads as one long line whose LFs are its bytes; the
// operator needs to hear that, not only how many lines there were.
[[noreturn]] void FailShortFile(int lines_read, bool line_feeds_seen) {
  Text reason = lines_read == 0 ? Text("the control file KORVA.CTL is empty")
                                : "the control file KORVA.CTL ends after line " +
                                      NumberText(static_cast<std::uint64_t>(lines_read)) + " of " +
                                      NumberText(kControlLines);
  if (line_feeds_seen) {
    reason += "; its lines end in LF alone, and korva needs CR LF";
  }
  throw RunFailure(reason);
}

}  // namespace

ControlSettings ReadControlFile() {
  const auto file = OpenForReading(kControlFileName);
  return ReadControlSettings(*file);
}

ControlSettings ReadControlSettings(ByteSource& file) {
  LineReader reader(file);
  std::array<Text, kControlLines + 1> line;  // numbered from 1, as the file's lines are
  bool line_feeds_seen = false;
  for (int number = 1; number <= kControlLines; ++number) {
    if (reader.AtEnd()) {
      FailShortFile(number - 1, line_feeds_seen);
    }
    line[number] = reader.ReadTextLine();
    line_feeds_seen = line_feeds_seen || Contains(line[number], "\n");
  }
  ControlSettings settings;
  settings.graph_file_name = line[1];
  settings.graph_directory = line[2];
  settings.log_directory = line[3];
  settings.board_name = line[4];
  settings.colour_option = line[6];
  settings.bar_glyph = LeftPart(line[7], 1);
  settings.title_colour_name = UpperCased(line[8]);
  settings.name_colour_name = UpperCased(line[9]);
  settings.frame_colour_name = UpperCased(line[10]);
  settings.label_colour_name = UpperCased(line[11]);
  settings.bar_colour_name = UpperCased(line[12]);
  settings.scale_colour_name = UpperCased(line[13]);
  return settings;
}

}  // namespace korva
