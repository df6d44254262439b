#pragma once

// Replacing a graph file whole, so that a failed or interrupted run leaves the old
// graph exactly as it was; and the dry check of what that would refuse.

#include <memory>

#include "platform/placed_graphs.h"
#include "platform/win32/run_inputs.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// A file that replaces the one at `dos_path` whole (Host::OpenGraphFile), refusing one
// of `inputs`; once in place, its bytes are remembered among `placed` for the display.
std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path, const RunInputs& inputs,
                                         PlacedGraphs& placed);

// MachineHost::CheckGraphFile: every decision OpenForWriting makes before it writes.
Text CheckGraphFile(const Text& dos_path, const RunInputs& inputs);

}  // namespace korva
