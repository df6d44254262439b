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

// Makes every decision OpenForWriting(dos_path) makes before it writes, and refuses
// what it would refuse with the very same reason, without creating, changing or
// opening anything for writing: what the name is and where its links lead, whether it
// is a file the run reads, and whether the user korva runs as may make the new file in
// its folder. Gives the host path of the file a run would replace (where a link
// leads).
Text CheckGraphFile(const Text& dos_path);

}  // namespace korva
