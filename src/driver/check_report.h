#pragma once

// What `korva --check` tells an operator about the control file: each line as korva
// takes it, and notes on what a run accepts silently but an operator probably did not
// mean. (The call log: call_log_report.h; the files a run writes: output_report.h.)

#include <vector>

#include "settings/control_file.h"
#include "text/text.h"

namespace korva {

// The report's lines on the control file: each of the 13 lines with its meaning and its
// value as the run takes it, then the notes.
std::vector<Text> ControlFileReport(const ControlFile& control);

// The report's lines on a control file that ends before its 13th line: each line there
// is with its meaning and its value as read, where the file ends, and the notes on what
// was read (LF line ends, and how to convert them).
std::vector<Text> CutControlFileReport(const ControlFile& control);

// The notes on the control file, one text per note, in the order of the file's lines.
std::vector<Text> ControlFileNotes(const ControlFile& control);

}  // namespace korva
