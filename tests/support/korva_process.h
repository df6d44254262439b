#pragma once

// Runs the built korva the way an operator's event would: in a given folder, with no
// arguments, standard input empty, and its output captured byte for byte.

#include <string>
#include <utility>
#include <vector>

namespace korva::testing {

struct Outcome {
  std::string standard_output;
  std::string standard_error;
  int exit_status = -1;
};

// Environment changes for one run: a name with a value sets it, a name with no value
// ("COMSPEC" alone) removes it.
using EnvironmentChange = std::pair<std::string, std::string>;
inline const char kUnset[] = "\x01unset";

// Where the run's standard output goes. Only kCaptured fills Outcome::standard_output;
// the others are faults that no write survives (POSIX hosts).
enum class StandardOutput {
  kCaptured,    // a file, read back after the run
  kFullDevice,  // /dev/full: every write fails for want of space
  kClosedPipe,  // a pipe whose reading end is already closed
  kClosed,      // no standard output at all
};

// COMSPEC is removed unless the change list sets it. A file size limit above 0 caps
// every file the run writes, standard output included, at that many bytes (POSIX).
Outcome RunKorvaIn(const std::string& folder, const std::vector<EnvironmentChange>& changes = {},
                   StandardOutput output = StandardOutput::kCaptured,
                   unsigned long file_size_limit = 0);

// Makes a named pipe (a FIFO) at `path`; POSIX hosts only.
void MakeNamedPipe(const std::string& path);

}  // namespace korva::testing
