#pragma once

// What a graph file's DOS path stands for on a POSIX host: the folder and name the new
// file is renamed onto, and the file it replaces, if any. Decided from the files
// themselves, never from a name looked at earlier, and the one place where every
// refusal before writing is made, for the writer and for the dry check alike.
// Linux-only: a name is looked at through an O_PATH descriptor, and a link read from
// that descriptor with readlinkat(fd, ""); a BSD or macOS port would look at the name
// with fstatat and readlinkat on its folder instead.

#include <sys/stat.h>

#include "platform/path_walk_posix.h"
#include "text/text.h"

namespace korva {

struct GraphTarget {
  WalkedPath place;  // where a link leads, when the graph file is korva's own link
  bool replaces = false;
  struct stat old {};  // the file replaced, when `replaces`
};

// Walks the DOS path and follows the graph file's own links. A name that is no regular
// file (a folder, a device, a pipe), a link of another user, or a file the run reads is
// a RunFailure.
GraphTarget ResolveGraphTarget(const Text& dos_path);

}  // namespace korva
