#pragma once

// The folders whose renames (a graph put in place) are still to be flushed to disk. A
// run flushes them before the interpreter starts, and those of the graphs put in place
// later when it ends; either way before korva exits. One run's host holds them for
// that run. Nothing here is Linux-only.

#include <vector>

#include "platform/posix/descriptor.h"

namespace korva {

class RenamesToFlush {
 public:
  RenamesToFlush() = default;
  ~RenamesToFlush() { Flush(); }
  RenamesToFlush(const RenamesToFlush&) = delete;
  RenamesToFlush& operator=(const RenamesToFlush&) = delete;

  // `folder` is open for reading; an invalid descriptor (a folder that could not be
  // opened so) is nothing to flush.
  void Add(Descriptor folder);

  // Flushes every folder added so far, and forgets them.
  void Flush();

 private:
  std::vector<Descriptor> folders_;
};

}  // namespace korva
