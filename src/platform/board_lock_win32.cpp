// The board lock on a Windows host: LockFileEx on one byte of the control file far past
// any end it has, polled so that a run held up by another gives up in time.

#include "platform/board_lock.h"

#include "platform/run_inputs_win32.h"
#include "platform/win32_files.h"

namespace korva {
namespace {

// Windows' byte-range locks are not advisory: they stop reads of the bytes they cover,
// through other handles of korva too. So the lock covers one byte far past any end a
// control file has, and every reader of KORVA.CTL goes on reading it.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// Polled rather than waited for, so that a run held up by another gives up in time.
constexpr DWORD kLockPause = 100;  // milliseconds
constexpr int kLockTries = kMostBoardWaitSeconds * 1000 / kLockPause;

class ControlFileLock final : public BoardLock {
 public:
  ControlFileLock(const Text& dos_path, const std::function<void()>& waiting)
      : file_(INVALID_HANDLE_VALUE) {
    OpenRunInput(dos_path, file_);
    for (int tried = 0;; ++tried) {
      OVERLAPPED where{};
      where.OffsetHigh = kLockOffsetHigh;
      if (LockFileEx(file_.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &where) != 0) {
        return;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION) {
        throw SystemFailure(error, "cannot lock", dos_path);
      }
      if (tried == 0) {
        waiting();
      }
      if (tried == kLockTries) {
        throw BoardHeldTooLong(dos_path);
      }
      Sleep(kLockPause);
    }
  }
  // Closing the handle gives the lock up.

 private:
  OwnedHandle file_;
};

}  // namespace

std::unique_ptr<BoardLock> LockBoard(const Text& control_file_dos_path,
                                     const std::function<void()>& waiting) {
  return std::make_unique<ControlFileLock>(control_file_dos_path, waiting);
}

}  // namespace korva
