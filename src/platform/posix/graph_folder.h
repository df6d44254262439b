#pragma once

// What a graph file's folder must allow a run that replaces the graph whole: a new file
// beside the old one, renamed over it, or removed when the run fails. Also the names of
// those new files, and the leftovers of runs killed before they could remove theirs.
// Linux-only: the folder's append-only flag is read with FS_IOC_GETFLAGS, and the
// check's trial file is made unnamed with O_TMPFILE (elsewhere it is named and removed
// at once).

#include "platform/posix/graph_target.h"
#include "text/run_failure.h"
#include "text/text.h"

namespace korva {

// The name of the new file of a graph named `name`, but for its random part.
Text TemporaryPrefix(const Text& name);

// A random part from the system's random source; a failure names `host_path`.
Text DrawnRandomPart(const Text& host_path);

// The failure of a new file that cannot be made in the graph's folder, which says why
// korva needs one.
RunFailure CannotCreate(int error, const GraphTarget& target);

// Refuses a folder that would keep what a run puts there: an append-only one, where the
// new file could be made but never renamed over the graph nor removed, and one whose
// file system has no free block for the user korva runs as, where it could not be
// written.
void RefuseFolderThatKeepsNothing(const GraphTarget& target);

// Whether the user korva runs as may make the new graph file, told by making one and
// leaving nothing behind: unnamed where the host can, else named and removed at once.
void TryTheFolder(const GraphTarget& target);

// The new files of earlier runs killed before they could remove them (SIGKILL, a power
// cut): only this graph's but `own`, only the user korva runs as's, and only those no
// writer holds (a writer holds its new file locked while it exists). A folder korva may
// not list keeps them.
void RemoveLeftovers(const WalkedPath& place, const Text& own);

}  // namespace korva
