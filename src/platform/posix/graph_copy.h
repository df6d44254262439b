#pragma once

// The copy of the graph that the command interpreter is handed: the bytes korva wrote,
// in a file no process can change.

#include "platform/posix/descriptor.h"
#include "text/text.h"

namespace korva {

// A descriptor that reads `bytes` from its start and that nobody can write: a sealed
// file in memory where the host has one, else a pipe that holds them whole (a plain
// graph is under 2 KiB), its writing end closed. `host_path` names the graph in a
// reason.
Descriptor SealedCopy(const Text& bytes, const Text& host_path);

}  // namespace korva
