// The graph files this run has put in place (see placed_graph_posix.h). Nothing here is
// Linux-only.

#include "platform/posix/placed_graph.h"

#include <utility>
#include <vector>

namespace korva {
namespace {

struct Placed {
  Text dos_path;
  Descriptor file;
};

// The host layer alone keeps this, for the one run the process makes.
std::vector<Placed>& PlacedGraphs() {
  static std::vector<Placed> graphs;
  return graphs;
}

}  // namespace

void RememberPlacedGraph(const Text& dos_path, Descriptor file) {
  for (Placed& placed : PlacedGraphs()) {
    if (placed.dos_path == dos_path) {
      placed.file = std::move(file);
      return;
    }
  }
  PlacedGraphs().push_back(Placed{dos_path, std::move(file)});
}

int PlacedGraph(const Text& dos_path) {
  for (const Placed& placed : PlacedGraphs()) {
    if (placed.dos_path == dos_path) {
      return placed.file.Get();
    }
  }
  return -1;
}

}  // namespace korva
