// The folders whose renames are still to be flushed (see renames_to_flush.h).

#include "platform/posix/renames_to_flush.h"

#include <unistd.h>

#include <utility>

namespace korva {

void RenamesToFlush::Add(Descriptor folder) {
  if (folder.Valid()) {
    folders_.push_back(std::move(folder));
  }
}

// A folder whose file system cannot flush it leaves the graph in place all the same,
// as the rename has been made: nothing is mended by a failure here.
void RenamesToFlush::Flush() {
  for (const Descriptor& folder : folders_) {
    (void)fsync(folder.Get());
  }
  folders_.clear();
}

}  // namespace korva
