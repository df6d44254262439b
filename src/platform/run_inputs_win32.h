#pragma once

// The files a run reads (the control file, the call log): opened by the reading room
// and by the board lock, and remembered by volume and file index, so that the
// graph-file room can refuse a graph path that names one of them (the graph would
// replace the input it was made from).

#include "platform/win32_files.h"
#include "text/text.h"

namespace korva {

// A file this run reads, known by the identity of what was opened.
struct RunInput {
  FileIdentity identity;
  Text host_path;
};

// Opens an existing file of the run's inputs into `file`, for reading and sharing
// everything (the board may hold it open), and remembers it; anything but a disk file
// is a RunFailure. A directory cannot be opened this way at all, so it fails like a
// missing file.
void OpenRunInput(const Text& dos_path, OwnedHandle& file);

// The input of this run that `identity` is, or null.
const RunInput* RunInputThatIs(const FileIdentity& identity);

}  // namespace korva
