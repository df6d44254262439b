#pragma once

// Replacing a graph file whole, so that a failed or interrupted run leaves the old
// graph exactly as it was; and the dry check of what that would refuse.

#include <functional>
#include <memory>

#include "platform/placed_graphs.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/renames_to_flush.h"
#include "platform/posix/run_inputs.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// What the writer does right before it puts a graph file in place in the folder
// `place` is in: the board must still be held there (BoardHold::ConfirmHeld).
using BeforePlacing = std::function<void(const WalkedPath& place)>;

// A file that replaces the graph file at `place`, which `dos_path` led to, whole
// (Host::OpenGraphFile), refusing one of `inputs`; once in place, its bytes are
// remembered among `placed` for the display, and its folder among `renames`.
std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path, WalkedPath place,
                                         const RunInputs& inputs, PlacedGraphs& placed,
                                         RenamesToFlush& renames,
                                         const BeforePlacing& before_placing);

// MachineHost::CheckGraphFile of the graph file at `place`: every decision OpenForWriting
// makes before it writes, the folder tried with a file that leaves nothing behind.
Text CheckGraphFile(WalkedPath place, const RunInputs& inputs);

}  // namespace korva
