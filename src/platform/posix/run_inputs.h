#pragma once

// The files a run reads (the control file, the call log) and the one it locks the board
// with, known by device and inode, so that a graph path that names one of them is
// refused: the graph would replace the input it was made from, or the lock. One run's
// host holds them for that run. Nothing here is Linux-only.

#include <sys/stat.h>

#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/path_walk.h"
#include "text/text.h"

namespace korva {

// A file this run reads or locks, known by device and inode from fstat of what was
// opened; `use` says what korva does with it ("reads").
struct RunInput {
  dev_t device;
  ino_t inode;
  Text host_path;
  Text use;
};

class RunInputs {
 public:
  // Opens the file the walk reached for reading, as one of the run's inputs, and
  // remembers it: links are followed, and what was opened must be a regular file (only
  // that can be read again from its first byte, as the log's passes need; a pipe or a
  // device would wait or never end). `info` is what fstat told of it.
  Descriptor Open(const WalkedPath& walked, struct stat& info);

  // Remembers the board's lock file, which `info` was taken of.
  void RememberLockFile(const struct stat& info, const Text& host_path);

  // The input of this run that the file `info` was taken of is, or null.
  const RunInput* That(const struct stat& info) const;

 private:
  void Remember(const struct stat& info, const Text& host_path, const Text& use);

  std::vector<RunInput> files_;
};

}  // namespace korva
