#pragma once

// Runs the built korva into faults of a POSIX host: a standard output that cannot be
// written, a file-size limit, named pipes. POSIX hosts only: the fault tests, and the
// POSIX rows of tests built for both hosts.

#include <cstdlib>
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

// A user that owns nothing of the board, that runs of these tests may be given where
// they run as root, and which the board's files are given to where a test wants them
// another user's.
inline constexpr int kOtherUser = 65534;

// The environment that preloads `library` into korva (KORVA_RAISE_AT_FSYNC and the
// like; several are separated by colons), with the sanitizer told not to mind, and the
// library's own settings.
inline std::vector<EnvironmentChange> Preloading(const std::string& library,
                                                 std::vector<EnvironmentChange> settings) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings.push_back({"LD_PRELOAD", library});
  settings.push_back(
      {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
  return settings;
}

// A user as korva's reasons name one: its name in the system's user database and its
// number ("nobody (uid 65534)"), or the number alone where it has no name.
std::string UserNamed(int uid);

// kOtherUser as korva's reasons name it.
std::string OtherUserNamed();

// What the parent that starts korva leaves it, as daemons and front ends do: signals
// ignored or blocked (both survive exec), and a descriptor of its own left open as 7.
// A parent may also start korva as another user, as a timer's unit does.
struct ParentState {
  std::vector<int> ignored_signals;
  std::vector<int> blocked_signals;
  bool descriptor_7_open = false;
  // kSameUser, or the user (and group of that number) korva runs as, with no
  // supplementary groups, as `setpriv --reuid --regid --clear-groups` starts it; only
  // root may start it so.
  int user = kSameUser;
  static constexpr int kSameUser = -1;
  // Above 0: the most descriptors korva may have open (`ulimit -n`), and none open but
  // the standard three, as a shell with that limit starts it.
  int descriptor_limit = 0;
};

// RunKorvaWithArguments with standard output sent where `output` says, and, when the
// limit is above 0, every file the run writes capped at that many bytes, standard
// output included. A run that has not ended after two minutes is ended by SIGALRM
// (exit status 142), so a run that would hang fails its test instead.
Outcome RunKorvaWithFaults(const std::string& folder, const std::vector<EnvironmentChange>& changes,
                           StandardOutput output, unsigned long file_size_limit = 0,
                           const ParentState& parent = {},
                           const std::vector<std::string>& arguments = {});

// Whether runs may be started as kOtherUser here: the tests run as root, and under an
// emulator, whose korva is a script started by its path, that user may reach it.
bool KorvaRunsAsOtherUser();

// RunKorvaWithArguments as kOtherUser; the folders down to `folder` must let it pass.
Outcome RunKorvaAsOtherUser(const std::string& folder, const std::vector<std::string>& arguments,
                            const std::vector<EnvironmentChange>& changes = {});

// Makes a named pipe (a FIFO) at `path`.
void MakeNamedPipe(const std::string& path);

}  // namespace korva::testing
