#include "settings/control_file.h"

#include <array>

#include "platform/platform.h"
#include "settings/line_reader.h"

namespace korva {
namespace {

constexpr int kControlLines = 13;

}  // namespace

ControlSettings ReadControlFile() {
  const auto file = OpenForReading(kControlFileName);
  return ReadControlSettings(*file);
}

ControlSettings ReadControlSettings(ByteSource& file) {
  LineReader reader(file);
  std::array<Text, kControlLines + 1> line;  // numbered from 1, as the file's lines are
  for (int number = 1; number <= kControlLines; ++number) {
    line[number] = reader.ReadTextLine();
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
