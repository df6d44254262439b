// The graph files this run has put in place (see placed_graphs.h). Nothing here is
// Linux-only.

#include "platform/posix/placed_graphs.h"

#include <utility>

namespace korva {

void PlacedGraphs::Remember(const Text& dos_path, Descriptor file) {
  for (Placed& placed : graphs_) {
    if (placed.dos_path == dos_path) {
      placed.file = std::move(file);
      return;
    }
  }
  graphs_.push_back(Placed{dos_path, std::move(file)});
}

int PlacedGraphs::At(const Text& dos_path) const {
  for (const Placed& placed : graphs_) {
    if (placed.dos_path == dos_path) {
      return placed.file.Get();
    }
  }
  return -1;
}

}  // namespace korva
