#pragma once

// How long a run waits for another run that holds the board, the same on every host: a
// scheduled run must not mix its graph files with another's, nor queue up for ever
// behind a run that hangs.

#include "text/run_failure.h"
#include "text/text.h"

namespace korva {

constexpr int kMostBoardWaitSeconds = 60;

// The failure of a run that waited its longest; `shown_path` is the control file.
inline RunFailure BoardHeldTooLong(const Text& shown_path) {
  return RunFailure("another run holds the board (" + shown_path + " locked) for more than " +
                    NumberText(kMostBoardWaitSeconds) + " seconds");
}

}  // namespace korva
