#pragma once

#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// The run's settings, one field per line of the control file KORVA.CTL (line 5 is
// read and dropped). Filled once by ReadControlFile and read-only afterwards.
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
};

// The control file's name, looked up in the current directory.
inline const char kControlFileName[] = "korva.ctl";

// Reads the first 13 lines of the control file; lines after them are never read.
// A missing or unreadable file, or one that ends before its 13th line has begun, is
// a RunFailure. No line's content is ever a failure.
ControlSettings ReadControlFile();

// The settings that the control file's bytes give, read from `file` up to the end of
// its 13th line; fails as ReadControlFile does once the file is open.
ControlSettings ReadControlSettings(ByteSource& file);

}  // namespace korva
