#pragma once

// Showing the plain graph on the console through the command interpreter.

#include "platform/placed_graphs.h"
#include "text/text.h"

namespace korva {

// Host::ShowPlainGraph: COMSPEC (else \COMMAND.COM) with /C type and the graph's path
// in double quotes, the graph held meanwhile so that nobody may change, replace or
// remove it, once it is found to hold what this run put at `dos_path` (one of
// `placed`).
void ShowThroughInterpreter(const Text& dos_path, const PlacedGraphs& placed);

// MachineHost::CheckInterpreter.
Text CheckInterpreter(const Text& dos_path);

}  // namespace korva
