#pragma once

#include "text/text.h"

namespace korva {

// The usage text on standard output; gives the exit status (0, or 1 when standard
// output cannot be written). Reads and writes no file.
int PrintUsage();

// "korva VERSION" on standard output; gives the exit status as PrintUsage does.
int PrintVersion();

// "korva: " and the complaint, then the usage line, on standard error; gives the exit
// status of a command line korva does not take, 2. Reads and writes no file.
int PrintUsageError(const Text& complaint);

}  // namespace korva
