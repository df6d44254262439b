#pragma once

// What a graph file's DOS path stands for on a POSIX host: the folder and name the new
// file is renamed onto, and the file it replaces, if any, with what of it the new file
// keeps. Decided from the files themselves, never from a name looked at earlier, and
// the one place where every refusal before writing is made, for the writer and for the
// dry check alike.
// Linux-only: a name is looked at through an O_PATH descriptor, whose write access is
// asked with faccessat(fd, "", AT_EMPTY_PATH), and a link read from it with
// readlinkat(fd, ""); a BSD or macOS port would look at the name with fstatat and
// readlinkat on its folder instead, and ask faccessat on the folder and name.

#include <sys/stat.h>

#include <vector>

#include "platform/posix/extended_attributes.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/run_inputs.h"
#include "text/text.h"

namespace korva {

struct GraphTarget {
  WalkedPath place;  // where a link leads, when the graph file is a link korva follows
  bool replaces = false;
  struct stat old {};                         // the file replaced, when `replaces`
  std::vector<ExtendedAttribute> attributes;  // the old file's, that the new one keeps
};

// Where a graph file's DOS path leads: the folder its new file is made in, held, and
// the name it is put in place under, after every folder link and every link of the
// graph file's own that korva follows. Opening, a folder that cannot be entered or a
// link korva does not follow is a RunFailure; naming only, the place found then has no
// folder.
WalkedPath GraphPlace(const Text& dos_path, WalkFor purpose);

// What the name at `place` stands for now: a new file, or the file it replaces. A name
// that is no regular file (a folder, a device, a pipe, a link put there since the place
// was found), a file the run reads or locks the board with (one of `inputs`), a file
// the user korva runs as may not write, and a file with more than one name are each a
// RunFailure.
GraphTarget TargetAt(WalkedPath place, const RunInputs& inputs);

// A RunFailure when the file `info` was taken of, at `host_path`, is one of `inputs`.
void RefuseRunInput(const struct stat& info, const Text& host_path, const RunInputs& inputs);

// The folder part of a walked path's host path, up to and with its last "/".
Text FolderShown(const WalkedPath& walked);

}  // namespace korva
