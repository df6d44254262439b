// The bytes of the graph files this run has put in place (see placed_graphs.h).

#include "platform/placed_graphs.h"

#include <utility>

namespace korva {

void PlacedGraphs::Remember(const Text& dos_path, Text bytes) {
  for (Placed& placed : graphs_) {
    if (placed.dos_path == dos_path) {
      placed.bytes = std::move(bytes);
      return;
    }
  }
  graphs_.push_back(Placed{dos_path, std::move(bytes)});
}

const Text* PlacedGraphs::At(const Text& dos_path) const {
  for (const Placed& placed : graphs_) {
    if (placed.dos_path == dos_path) {
      return &placed.bytes;
    }
  }
  return nullptr;
}

}  // namespace korva
