#pragma once

// Runs the built korva into faults of a POSIX host: a standard output that cannot be
// written, a file-size limit, named pipes. Only the fault tests use it, and only on
// POSIX hosts.

#include <string>
#include <vector>

#include "support/korva_process.h"

namespace korva::testing {

// Where the run's standard output goes. Only kCaptured fills Outcome::standard_output;
// the others are faults that no write survives.
enum class StandardOutput {
  kCaptured,    // a file, read back after the run
  kFullDevice,  // /dev/full: every write fails for want of space
  kClosedPipe,  // a pipe whose reading end is already closed
  kClosed,      // no standard output at all
};

// RunKorvaIn with standard output sent where `output` says, and, when the limit is
// above 0, every file the run writes capped at that many bytes, standard output
// included.
Outcome RunKorvaWithFaults(const std::string& folder, const std::vector<EnvironmentChange>& changes,
                           StandardOutput output, unsigned long file_size_limit = 0);

// Makes a named pipe (a FIFO) at `path`.
void MakeNamedPipe(const std::string& path);

}  // namespace korva::testing
