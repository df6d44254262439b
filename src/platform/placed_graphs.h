#pragma once

// The bytes of each graph file this run has put in place, kept from its rename to the
// end of the run, so that the display shows what korva wrote: never the file looked up
// again by its name, which another user of the graph folder may have renamed over
// since, nor the file itself, whose owner (the user whose old graph it replaced) may
// have changed it since. One run's host holds them for that run. Both hosts share it.

#include <vector>

#include "text/text.h"

namespace korva {

class PlacedGraphs {
 public:
  // Remembers `bytes` as what this run put at `dos_path`.
  void Remember(const Text& dos_path, Text bytes);

  // What this run put at `dos_path`, or null when it put nothing there.
  const Text* At(const Text& dos_path) const;

 private:
  struct Placed {
    Text dos_path;
    Text bytes;
  };
  std::vector<Placed> graphs_;
};

}  // namespace korva
