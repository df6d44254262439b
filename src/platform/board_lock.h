#pragma once

// One run at a time per board: a scheduled run must not mix its graph files with
// another's, nor queue up for ever behind a run that hangs.

#include <functional>
#include <memory>

#include "text/run_failure.h"
#include "text/text.h"

namespace korva {

// The board's lock file, in the graph directory: a file only the board's user may
// open, so that a user who may only read the board's files can neither hold the lock
// nor keep a run waiting, and a lock another program takes on KORVA.CTL (a flock(1)
// around korva) is none of korva's business.
constexpr char kBoardLockName[] = ".korva.lock";

// Holds the board for one run, or says why it could not.
class BoardLock {
 public:
  virtual ~BoardLock() = default;
  // A RunFailure, with the reason the lock could not be taken, unless the board is held
  // or needs no holding (a check that finds no lock file: no run holds the board).
  virtual void RequireHeld() const = 0;
};

// What LockBoard does where the graph directory holds no lock file yet: a run makes
// it; a check has nothing to wait for, and makes no file.
enum class MissingLockFile { kMade, kNothingToWaitFor };

// Holds the board whose graph directory is `graph_directory` (a DOS path): an
// exclusive lock on its lock file, kept until the lock goes away, so two runs never
// mix their graph files. A second run waits for it, at most kMostBoardWaitSeconds,
// then fails; `waiting` is called once, when the first try finds the board held. A
// lock file that another run replaces meanwhile is locked anew. Where the directory is
// missing, or refuses the lock file, nothing is held and nothing fails here: the run
// fails where it would write a graph there, with the directory's own reason, and only
// when there is none with the lock's (RequireHeld). POSIX: flock, taken on a file
// opened for reading, which korva makes readable by its owner alone (and by the
// folder's group where that may write the folder; made by root, it belongs to the
// folder's owner). Windows: LockFileEx on the file's first byte, the file made with an
// access list for its owner, the system and administrators alone.
std::unique_ptr<BoardLock> LockBoard(
    const Text& graph_directory, MissingLockFile missing,
    const std::function<void()>& waiting = [] {});

// How long a run waits for another run that holds the board, the same on every host.
constexpr int kMostBoardWaitSeconds = 60;

// The failure of a run that waited its longest; `shown_path` is the lock file.
inline RunFailure BoardHeldTooLong(const Text& shown_path) {
  return RunFailure("another run holds the board (" + shown_path + " locked) for more than " +
                    NumberText(kMostBoardWaitSeconds) + " seconds");
}

}  // namespace korva
