#pragma once

// DOS paths on a POSIX host: every backslash becomes "/", and each name missing as
// spelled is matched ignoring ASCII letter case (path_walk.cpp). Nothing here is
// Linux-only.

#include "platform/host.h"
#include "text/text.h"

namespace korva {

// Host::HostPath, ProbePath, CurrentFolder, FolderInFull and FolderNotPassed, as a
// POSIX host answers them.
Text HostPath(const Text& dos_path);
PathProbe ProbePath(const Text& dos_path);
Text CurrentFolder();
Text FolderInFull(const Text& dos_path);
Text FolderNotPassed();

}  // namespace korva
