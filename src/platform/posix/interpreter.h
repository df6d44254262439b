#pragma once

// Showing the plain graph on the console through the command interpreter.

#include "platform/console.h"
#include "platform/posix/placed_graphs.h"
#include "text/text.h"

namespace korva {

// Host::ShowPlainGraph: the system's shell is handed the graph this run put at
// `dos_path` (one of `placed`), so that a file renamed over its name since is not what
// it shows; COMSPEC is handed the path. Through `console` where that converts what it
// shows.
void ShowThroughInterpreter(const Text& dos_path, const PlacedGraphs& placed, Console& console);

// MachineHost::CheckInterpreter.
Text CheckInterpreter(const Text& dos_path);

// Of what korva holds open, only standard input, output and error reach the
// interpreter: every other descriptor korva was started with is closed on exec.
void MarkInheritedDescriptorsCloseOnExec();

}  // namespace korva
