#pragma once

// Holds a board the way a run of korva holds it while it works: its lock file (in the
// graph directory) made where missing and locked as korva locks it, so that a run
// started meanwhile waits.

#include <cstdint>
#include <string>

namespace korva::testing {

class HeldBoard {
 public:
  // Locks `lock_file` (a failure fails the test); the lock lasts until Release or the
  // end of the object.
  explicit HeldBoard(const std::string& lock_file);
  ~HeldBoard() { Release(); }
  HeldBoard(const HeldBoard&) = delete;
  HeldBoard& operator=(const HeldBoard&) = delete;

  void Release();

 private:
  std::intptr_t file_;  // a descriptor on POSIX hosts, a handle on Windows; -1 when none
};

}  // namespace korva::testing
