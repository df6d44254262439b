#pragma once

// The temporary graph file being written, removed when SIGINT, SIGTERM or SIGHUP
// would end the run. Nothing here is Linux-only.

#include <signal.h>

#include "text/text.h"

namespace korva {

// Holds SIGINT, SIGTERM and SIGHUP back while the temporary file is made and noted,
// so that a signal finds it either not yet there or known to the handler.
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

// Installs the handler that removes an armed temporary file and then ends the process
// as the signal would; a signal the parent ignores stays ignored.
void CatchEndingSignals();

}  // namespace korva
