#pragma once

// The temporary graph file being written, removed by every signal that would end the
// run and that a process can catch: only SIGKILL (and SIGSTOP, which ends nothing)
// leaves it, for the next run to remove. Nothing here is Linux-only.

#include <signal.h>

#include "text/text.h"

namespace korva {

// Holds the ending signals back while the temporary file is made and noted, so that a
// signal finds it either not yet there or known to the handler.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The temporary file `name` in the folder open at `directory` is removed by an ending
// signal, until it is disarmed (renamed into place, or removed by the writer).
void ArmTemporary(int directory, const Text& name);
void DisarmTemporary();

// Installs the handler that removes an armed temporary file and then lets the signal
// do what it did before: end the process, or reach the handler that was there (a
// sanitizer's). A signal the parent ignores stays ignored, and SIGPIPE and SIGXFSZ,
// which korva ignores itself, are none of these.
void CatchEndingSignals();

}  // namespace korva
