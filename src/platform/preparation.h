#pragma once

// Each room's part of PrepareProcess (process.h), defined in the room's own file for
// each host; where a host needs nothing, its part is empty and says why.

namespace korva {

// The interpreter's child must find the process as a program expects to be started.
void PrepareInterpreter();

// What korva writes to the console must reach it untranslated, and a console that
// goes away must show as a failed write.
void PrepareConsole();

// A graph file being written must be removed when the run is ended from outside, and
// a file grown too large must show as a failed write.
void PrepareGraphFiles();

// Today's date must be read in a zone that can be read safely.
void PrepareLocalDate();

}  // namespace korva
