#pragma once

// Replacing a graph file whole, so that a failed or interrupted run leaves the old
// graph exactly as it was.

#include <memory>

#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// A file that replaces the one at `dos_path` whole: the bytes go to a new file beside
// it, which Close() renames over the old one (keeping its permissions). Without a
// successful Close() the old file stays exactly as it was. A path that names no
// regular file (a device, a pipe, someone else's link) or a file the run reads is a
// RunFailure before anything is written.
std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path);

}  // namespace korva
