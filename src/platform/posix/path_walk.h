#pragma once

// Walking a host path one folder at a time: each folder is opened relative to the one
// before, so that what a later step opens is inside what an earlier step found,
// whatever is renamed meanwhile. A folder is opened for search only, so passing
// through it needs no more than search permission: a name missing as spelled is tried
// in upper case (as DOS names are), then in lower case, and the folder is listed, to
// match the name against its entries ignoring ASCII letter case, only when none of
// these is there. A symbolic link met on the way is read and its target walked the
// same way, component by component, never left to the kernel to follow, and only when
// WhyLinkIsNotFollowed allows it. A walk holds at most two descriptors at a time (the
// folder it is in, and the entry it opens or lists), so that a run short of
// descriptors fails for want of them, not for a name it could not find.
// Linux-only: folders are held as O_PATH descriptors, and a link is looked at and read
// through one (readlinkat(fd, "")). FreeBSD 14 has O_PATH too; another BSD or macOS
// would hold folders with O_SEARCH (or O_RDONLY, needing read permission) and read a
// link with readlinkat on its folder, checking afterwards that the name is still that
// link (device and inode).

#include <sys/stat.h>

#include "platform/posix/descriptor.h"
#include "text/text.h"

namespace korva {

// Whether a name missing as spelled is matched ignoring ASCII letter case (the board's
// own DOS paths), or taken only as spelled (the target a link names).
enum class LetterCase { kMatched, kAsSpelled };

// What a walk is for: opening, where a folder that cannot be entered is a RunFailure;
// or naming only, where such a folder ends the walk, the rest of the path follows as
// spelled, and no folder is held.
enum class WalkFor { kOpening, kNamingOnly };

// The most symbolic links one walk follows, links of link targets included: the
// kernel's own limit.
constexpr int kMostLinksFollowed = 40;

// Where a relative path starts: a folder the caller holds, whose host path is `shown`;
// without one, the current directory. `links_followed` counts the links the walk that
// leads here has followed already.
struct WalkStart {
  Descriptor directory;
  Text shown;
  int links_followed = 0;
};

// A directory reached by a walk (held for search only), the name of the last component
// in it, the host path that names it, spelled as the walk found it, and the links
// followed on the way. `unmatched` is why the walk may have missed a name that is
// there in another letter case, as a reason: the last name was in none of the
// spellings tried and its folder could not be listed, or (naming only) the walk ended
// at a folder it could not enter or a link it does not follow. It is empty when the
// walk reached the last name's folder and found the name, or knows it missing.
struct WalkedPath {
  Descriptor directory;
  Text name;
  Text host_path;
  int links_followed = 0;
  Text unmatched;
};

// Walks `host_path` to its last component, which is named but not opened. An absolute
// path starts at "/" whatever `start` holds.
WalkedPath WalkTo(const Text& host_path, LetterCase letter_case, WalkFor purpose,
                  WalkStart start = WalkStart());

// A DOS path walked as the board's paths are: every backslash made "/", letter case
// matched.
WalkedPath WalkDosPath(const Text& dos_path, WalkFor purpose);

// Why korva does not follow the symbolic link `link` (fstat of the link itself), met in
// the folder held at `folder` (whose host path is `folder_shown`), as a reason that
// names it as `what` ("the directory out/"); an empty text when it follows it. It
// follows a link of the user korva runs as or of root (the system's own links) that
// has one name: anyone else's link could send a write anywhere the process may write,
// and a second name (a hard link to a link) can be made by anyone of anyone's link, so
// its owner says nothing about who put it there. Run as root, it follows none in a
// folder that another user may write (one not root's, or that its group or others may
// write): such a user could move a link of root's there from anywhere else, or rename
// one of root's links there over another.
Text WhyLinkIsNotFollowed(const struct stat& link, int folder, const Text& folder_shown,
                          const Text& what);

// The target of the link open at `link` (an O_PATH descriptor of the link itself,
// whose host path is `shown`).
Text ReadLinkTarget(int link, const Text& shown);

// The failure of a walk that would follow more than kMostLinksFollowed links.
RunFailure TooManyLinks(const Text& what);

// A second descriptor of the same folder, for a walk that starts where another is.
Descriptor Duplicated(const Descriptor& directory, const Text& shown);

}  // namespace korva
