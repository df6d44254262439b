#pragma once

// Showing the plain graph on the console through the command interpreter.

#include "platform/console.h"
#include "platform/placed_graphs.h"
#include "text/text.h"

namespace korva {

// Host::ShowPlainGraph: the interpreter is handed a sealed copy of the bytes this run
// put at `dos_path` (one of `placed`), so that neither a file renamed over its name
// since nor a change its owner made to it since is what it shows. Through `console`
// where that converts what it shows.
void ShowThroughInterpreter(const Text& dos_path, const PlacedGraphs& placed, Console& console);

// MachineHost::CheckInterpreter.
Text CheckInterpreter(const Text& dos_path);

// Of what korva holds open, only standard input, output and error reach the
// interpreter: every other descriptor korva was started with is closed on exec.
void MarkInheritedDescriptorsCloseOnExec();

}  // namespace korva
