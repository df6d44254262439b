#pragma once

// Runs the built korva the way an operator's event would: in a given folder, with no
// arguments, standard input empty, and its output captured byte for byte.

#include <cstdint>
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

// Unless the change list sets or removes COMSPEC, korva finds the host's usual
// interpreter: on POSIX hosts COMSPEC is removed (so /bin/sh), on Windows it names the
// system's cmd.exe.
Outcome RunKorvaIn(const std::string& folder, const std::vector<EnvironmentChange>& changes = {});

// RunKorvaIn with these arguments after the program's name.
Outcome RunKorvaWithArguments(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::vector<EnvironmentChange>& changes = {});

// A run started by StartKorvaIn and not yet ended: a process id on POSIX hosts, a
// process handle on Windows.
using StartedRun = std::intptr_t;

// Starts korva in `folder`, with these arguments after its name, with standard output
// to `output_path` and returns at once, for runs that overlap. The process is started
// from the calling thread, as every run of these tests is (see
// kEmulatorHangsForkingThreads in support/host.h).
StartedRun StartKorvaIn(const std::string& folder, const std::string& output_path,
                        const std::vector<EnvironmentChange>& changes = {},
                        const std::vector<std::string>& arguments = {});
// Whether the run has ended; it is still there for EndOfRun.
bool HasEnded(StartedRun run);
// Waits for the run to end and gives its exit status (-1 for a run that never started).
int EndOfRun(StartedRun run);

#ifdef _WIN32
// RunKorvaIn with standard output on this process's own console, which korva and its
// interpreter then share; standard_output stays empty.
Outcome RunKorvaOnConsole(const std::string& folder,
                          const std::vector<EnvironmentChange>& changes = {});

// RunKorvaWithArguments with standard output on a pipe whose reading end is closed
// before korva starts; standard_output stays empty. (POSIX hosts: RunKorvaWithFaults.)
Outcome RunKorvaIntoClosedPipe(const std::string& folder,
                               const std::vector<std::string>& arguments);
#endif

// The system's standard utility path (`getconf PATH`), which the display's script
// gives PATH on POSIX hosts; empty on Windows.
std::string StandardUtilityPath();

// Whether the tests run under Wine, whose local time follows the TZ of the
// environment Wine itself was started in; false on POSIX hosts.
bool RunsUnderWine();

}  // namespace korva::testing
