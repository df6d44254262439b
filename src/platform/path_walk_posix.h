#pragma once

// Walking a host path one directory descriptor at a time: each folder is opened
// relative to the one before, so that what a later step opens is inside what an
// earlier step found, whatever is renamed meanwhile. A name missing as spelled is
// matched against the folder's entries ignoring ASCII letter case, and a link standing
// for a folder is followed only when it belongs to the user korva runs as or to root.
// Nothing here is Linux-only (openat, fstatat and fdopendir are POSIX.1-2008); a link
// met with O_NOFOLLOW gives ELOOP as on Linux and in POSIX, where FreeBSD says EMLINK.

#include "platform/descriptor_posix.h"
#include "text/text.h"

namespace korva {

// Whether a name missing as spelled is matched ignoring ASCII letter case (the board's
// own DOS paths), or taken only as spelled (the target a link names).
enum class LetterCase { kMatched, kAsSpelled };

// What a walk is for: opening, where a folder that cannot be entered is a RunFailure;
// or naming only, where such a folder ends the walk, the rest of the path follows as
// spelled, and no folder is held.
enum class WalkFor { kOpening, kNamingOnly };

// Where a relative path starts: a folder the caller holds, whose host path is `shown`;
// without one, the current directory.
struct WalkStart {
  Descriptor directory;
  Text shown;
};

// A directory reached by a walk, the name of the last component in it, and the host
// path that names it, spelled as the walk found it.
struct WalkedPath {
  Descriptor directory;
  Text name;
  Text host_path;
};

// Walks `host_path` to its last component, which is named but not opened. An absolute
// path starts at "/" whatever `start` holds.
WalkedPath WalkTo(const Text& host_path, LetterCase letter_case, WalkFor purpose,
                  WalkStart start = WalkStart());

// A DOS path walked as the board's paths are: every backslash made "/", letter case
// matched.
WalkedPath WalkDosPath(const Text& dos_path, WalkFor purpose);

}  // namespace korva
