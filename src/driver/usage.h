#pragma once

namespace korva {

// The usage text on standard output; gives the exit status (0, or 1 when standard
// output cannot be written). Reads and writes no file.
int PrintUsage();

// "korva VERSION" on standard output; gives the exit status as PrintUsage does.
int PrintVersion();

}  // namespace korva
