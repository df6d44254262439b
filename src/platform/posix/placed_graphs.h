#pragma once

// The graph files this run has put in place, each held open from its rename to the end
// of the run, so that the display shows the file korva wrote and not whatever another
// user of the graph folder renames over its name afterwards. One run's host holds them
// for that run. Nothing here is Linux-only.

#include <vector>

#include "platform/posix/descriptor.h"
#include "text/text.h"

namespace korva {

class PlacedGraphs {
 public:
  // Remembers `file`, open for reading, as the graph this run put at `dos_path`.
  void Remember(const Text& dos_path, Descriptor file);

  // The descriptor of the graph this run put at `dos_path`, or -1 when it put none there.
  int At(const Text& dos_path) const;

 private:
  struct Placed {
    Text dos_path;
    Descriptor file;
  };
  std::vector<Placed> graphs_;
};

}  // namespace korva
