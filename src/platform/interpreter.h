#pragma once

// Showing the plain graph on the console through the command interpreter.

#include "text/text.h"

namespace korva {

// Copies the graph file this run put at `dos_path` (OpenForWriting) to the console
// through the command interpreter (COMSPEC, or the host's default) and waits for it.
// The interpreter only ever sees the path as data; the POSIX host's default is handed
// the very file written, so that a file renamed over its name since is not what it
// shows. What the command does is not looked at; an interpreter that cannot be started
// is a RunFailure.
void ShowThroughInterpreter(const Text& dos_path);

// Refuses, with the reason ShowThroughInterpreter would give, an interpreter it could
// not start (no such file, a folder, a file the user korva runs as may not execute)
// and, on Windows, a path it cannot quote; starts nothing. Gives the interpreter's
// path, as its reasons name it.
Text CheckInterpreter(const Text& dos_path);

}  // namespace korva
