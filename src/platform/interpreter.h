#pragma once

// Showing the plain graph on the console through the command interpreter.

#include "text/text.h"

namespace korva {

// Copies the file at `dos_path` to the console through the command interpreter
// (COMSPEC, or the host's default) and waits for it. The interpreter only ever sees
// the path as data. What the command does is not looked at; an interpreter that
// cannot be started is a RunFailure.
void ShowThroughInterpreter(const Text& dos_path);

}  // namespace korva
