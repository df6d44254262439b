// The process prepared for a run on a Windows host.

#include "platform/process.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace korva {

// korva writes CR LF itself. Its console lines go straight to the handle, but the C
// runtime's stdout must never turn them into CR CR LF either; a stdout the runtime
// does not know (none at all) has nothing to turn. The interpreter inherits only the
// handles named at its start, and a file's size has no limit that ends a process here.
void PrepareProcess() {
  (void)_setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace korva
