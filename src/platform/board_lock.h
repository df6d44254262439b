#pragma once

// One run at a time per board: a scheduled run must not mix its graph files with
// another's, nor queue up for ever behind a run that hangs.
//
// The board's lock file lies in each folder a graph file goes into (after links): a
// file only the board's user may open, so that a user who may only read the board's
// files can neither hold the lock nor keep a run waiting, and a lock another program
// takes on KORVA.CTL (a flock(1) around korva) is none of korva's business. A run holds
// an exclusive lock on it until the run ends, so two runs never mix their graph files,
// whichever names lead them into one folder; a second run waits for it, at most
// kMostBoardWaitSeconds, then fails. A lock file that another run replaces meanwhile is
// locked anew. Where a folder is missing, or refuses the lock file, nothing is held and
// nothing fails at once: the run fails where it would write a graph there, with the
// folder's own reason, and only when there is none with the lock's.

#include "text/run_failure.h"
#include "text/text.h"

namespace korva {

constexpr char kBoardLockName[] = ".korva.lock";

// What locking does where the graph directory holds no lock file yet: a run makes it;
// a check has nothing to wait for, and makes no file.
enum class MissingLockFile { kMade, kNothingToWaitFor };

// How long a run waits for another run that holds the board, the same on every host.
constexpr int kMostBoardWaitSeconds = 60;

// The failure of a run that waited its longest; `shown_path` is the lock file.
inline RunFailure BoardHeldTooLong(const Text& shown_path) {
  return RunFailure("another run holds the board (" + shown_path + " locked) for more than " +
                    NumberText(kMostBoardWaitSeconds) + " seconds");
}

// The failure of a graph file written where the run holds no board at all.
inline RunFailure BoardNotHeld(const Text& dos_path) {
  return RunFailure("korva did not hold the board for the graph file " + dos_path);
}

}  // namespace korva
