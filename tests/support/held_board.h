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

// Locks a control file the way a program that may only read it can, as a
// `flock KORVA.CTL korva` around a run also does: POSIX flock and an fcntl read lock,
// Windows a shared lock on the whole file and an exclusive one on the byte far past
// its end that korva once locked, each on a descriptor or handle open for reading.
class ReadersLock {
 public:
  explicit ReadersLock(const std::string& control_file);
  ~ReadersLock();
  ReadersLock(const ReadersLock&) = delete;
  ReadersLock& operator=(const ReadersLock&) = delete;

 private:
  std::intptr_t file_;
};

}  // namespace korva::testing
