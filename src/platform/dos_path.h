#pragma once

// How a DOS path text (directory, backslash, file name) names a file of the host.
// Every other room of the host layer takes DOS paths too and turns them into host
// paths the same way.

#include "text/text.h"

namespace korva {

// The host path the DOS path names, matched against existing files as the host
// requires; the path that OpenForReading or OpenForWriting would use.
Text HostPath(const Text& dos_path);

// What a DOS path names at the moment it is looked at; only for telling the operator
// what is wrong, never for deciding what a later open finds.
enum class PathKind { kMissing, kDirectory, kRegularFile, kOther };
struct PathProbe {
  PathKind kind = PathKind::kMissing;
  Text host_path;   // the path HostPath gives
  Text host_error;  // the host's text for why it could not be looked at, when missing
};
PathProbe ProbePath(const Text& dos_path);

// The current directory as the host names it in full, the folder every relative DOS
// path starts from; empty when the host cannot name it (it was removed meanwhile).
Text CurrentFolder();

}  // namespace korva
