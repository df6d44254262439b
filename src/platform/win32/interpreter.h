#pragma once

// Showing the plain graph on the console through the command interpreter.

#include "text/text.h"

namespace korva {

// Host::ShowPlainGraph: COMSPEC (else \COMMAND.COM) with /C type and the graph's path
// in double quotes.
void ShowThroughInterpreter(const Text& dos_path);

// MachineHost::CheckInterpreter.
Text CheckInterpreter(const Text& dos_path);

}  // namespace korva
