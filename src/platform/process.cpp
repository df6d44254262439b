// The process prepared for a run, on every host: each room of the host layer sets what
// it needs before anything else happens.

#include "platform/process.h"

#include "platform/preparation.h"

namespace korva {

void PrepareProcess() {
  PrepareInterpreter();
  PrepareConsole();
  PrepareGraphFiles();
  PrepareLocalDate();
}

}  // namespace korva
