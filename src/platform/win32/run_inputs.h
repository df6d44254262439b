#pragma once

// The files a run reads (the control file, the call log) and the one it locks the board
// with, known by volume and file index, so that a graph path that names one of them is
// refused: the graph would replace the input it was made from, or the lock. One run's
// host holds them for that run.

#include <vector>

#include "platform/win32/files.h"
#include "text/text.h"

namespace korva {

// A file this run reads or locks, known by the identity of what was opened; `use`
// says what korva does with it ("reads").
struct RunInput {
  FileIdentity identity;
  Text host_path;
  Text use;
};

class RunInputs {
 public:
  // Opens an existing file of the run's inputs into `file`, for reading and sharing
  // everything (the board may hold it open), and remembers it; anything but a disk
  // file is a RunFailure. A directory cannot be opened this way at all, so it fails
  // like a missing file.
  void Open(const Text& dos_path, OwnedHandle& file);

  // Remembers the board's lock file, open at `file`.
  void RememberLockFile(HANDLE file, const Text& host_path);

  // The input of this run that `identity` is, or null.
  const RunInput* That(const FileIdentity& identity) const;

 private:
  void Remember(HANDLE file, const Text& host_path, const Text& use);

  std::vector<RunInput> files_;
};

}  // namespace korva
