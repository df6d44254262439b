#pragma once

// Each room's part of PrepareProcess (process.h), defined in the room's own file for
// each host; where a host needs nothing, its part is empty and says why.

namespace korva {

// Of what korva holds open, only standard input, output and error reach the
// interpreter, and its end can be waited for.
void PrepareInterpreter();

// Bytes reach the console as korva writes them, and a closed pipe is a failed write
// rather than a killed process.
void PrepareConsole();

// An ending signal removes a half-written graph, and a file grown past the process's
// size limit is a failed write.
void PrepareGraphFiles();

// The time zone is one that can be read without waiting for anything.
void PrepareLocalDate();

}  // namespace korva
