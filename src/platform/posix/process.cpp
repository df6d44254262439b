// The process prepared for a run on a POSIX host. Nothing here is Linux-only.

#include "platform/process.h"

#include <signal.h>

#include "platform/posix/ending_signals.h"
#include "platform/posix/interpreter.h"

namespace korva {

// signal() fails only for a signal number the host lacks, and these are POSIX's own.
void PrepareProcess() {
  MarkInheritedDescriptorsCloseOnExec();
  // A parent that ignores SIGCHLD (as daemons do, and it survives exec) would have the
  // interpreter's end collected by nobody, and waiting for it fail.
  (void)signal(SIGCHLD, SIG_DFL);
  (void)signal(SIGPIPE, SIG_IGN);  // a closed pipe: EPIPE, a failed write like any other
  (void)signal(SIGXFSZ, SIG_IGN);  // a file grown past the process's limit: EFBIG
  CatchEndingSignals();
}

}  // namespace korva
