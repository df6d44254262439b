#pragma once

#include <vector>
#include "platform/console.h"

#include "text/text.h"

namespace korva {

// The usage text on the console's standard output; gives the exit status (0, or 1 when
// standard output cannot be written). Reads and writes no file.
int PrintUsage(Console& console);

// "korva VERSION" on standard output; gives the exit status as PrintUsage does.
int PrintVersion(Console& console);

// "korva: " and the complaint, then the usage line, on standard error; gives the exit
// status of a command line korva does not take, 2. Reads and writes no file.
int PrintUsageError(Console& console, const Text& complaint);

// The usage text's lines, each without its line end.
std::vector<Text> UsageLines();

}  // namespace korva
