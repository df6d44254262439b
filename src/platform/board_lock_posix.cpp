// The board lock on a POSIX host: flock on the control file, polled so that a run held
// up by another gives up in time. flock is not in POSIX but every Linux and BSD has it
// (macOS too); nothing here is Linux-only.

#include "platform/board_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/descriptor_posix.h"
#include "platform/path_walk_posix.h"
#include "platform/run_inputs_posix.h"

namespace korva {
namespace {

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class ControlFileLock final : public BoardLock {
 public:
  ControlFileLock(const Text& dos_path, const std::function<void()>& waiting) {
    const WalkedPath walked = WalkDosPath(dos_path, WalkFor::kOpening);
    struct stat info;
    descriptor_ = OpenRunInput(walked, info);
    // Polled rather than waited for, so that a run held up by another gives up in time;
    // the first looks come soon, as a run seldom holds the board for long.
    const std::int64_t give_up = MonotonicMilliseconds() + kMostBoardWaitSeconds * 1000;
    bool held_seen = false;
    for (useconds_t pause = 1000; flock(descriptor_.Get(), LOCK_EX | LOCK_NB) != 0;
         pause = std::min<useconds_t>(pause * 2, 100 * 1000)) {
      const int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) {
        throw SystemFailure(error, "cannot lock", walked.host_path);
      }
      if (error == EWOULDBLOCK && !held_seen) {
        held_seen = true;
        waiting();
      }
      if (MonotonicMilliseconds() >= give_up) {
        throw BoardHeldTooLong(walked.host_path);
      }
      usleep(pause);
    }
  }

 private:
  Descriptor descriptor_;
};

}  // namespace

std::unique_ptr<BoardLock> LockBoard(const Text& control_file_dos_path,
                                     const std::function<void()>& waiting) {
  return std::make_unique<ControlFileLock>(control_file_dos_path, waiting);
}

}  // namespace korva
