#pragma once

// One run at a time per board: a scheduled run must not mix its graph files with
// another's, nor queue up for ever behind a run that hangs.

#include <functional>
#include <memory>

#include "text/run_failure.h"
#include "text/text.h"

namespace korva {

// Holds the board for one run: an exclusive lock on the control file, taken when it is
// first opened and kept until the run ends, so two runs never mix their graph files. A
// second run waits for it, at most kMostBoardWaitSeconds, then fails. A control file
// that cannot be opened fails here as it would when read. Only other runs heed the
// lock; whoever reads the control file goes on reading it (POSIX: flock, which binds
// only those who ask for it; Windows: a byte-range lock, which the host enforces on
// every handle, on one byte far past any end a control file has).
class BoardLock {
 public:
  virtual ~BoardLock() = default;
};
// `waiting` is called once, when the first try finds the board held, before the wait.
std::unique_ptr<BoardLock> LockBoard(
    const Text& control_file_dos_path, const std::function<void()>& waiting = [] {});

// How long a run waits for another run that holds the board, the same on every host.
constexpr int kMostBoardWaitSeconds = 60;

// The failure of a run that waited its longest; `shown_path` is the control file.
inline RunFailure BoardHeldTooLong(const Text& shown_path) {
  return RunFailure("another run holds the board (" + shown_path + " locked) for more than " +
                    NumberText(kMostBoardWaitSeconds) + " seconds");
}

}  // namespace korva
