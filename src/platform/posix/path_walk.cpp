// The walk of a host path, one folder at a time (see path_walk_posix.h). Linux-only:
// folders held as O_PATH descriptors, and links read through one.

#include "platform/posix/path_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace korva {
namespace {

// A folder held for search only: what passing through it needs, and no more.
constexpr int kSearchOnly = O_PATH | O_CLOEXEC;

char LowerAscii(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool EqualIgnoringAsciiCase(const Text& a, const Text& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

Text WithForwardSlashes(Text path) {
  for (char& byte : path) {
    if (byte == '\\') {
      byte = '/';
    }
  }
  return path;
}

// The entry of the directory held at `directory` that equals `name` but for ASCII
// letter case; the first in byte order when there are several, `name` itself when
// there is none or the folder may not be listed. The listing is read from the very
// directory the walk holds.
Text EntryMatchingCase(int directory, const Text& name) {
  const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) {
    return name;
  }
  DIR* listing = fdopendir(listed);
  if (listing == nullptr) {
    close(listed);
    return name;
  }
  Text best;
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    const Text candidate = entry->d_name;
    if (EqualIgnoringAsciiCase(candidate, name) && (!found || candidate < best)) {
      best = candidate;
      found = true;
    }
  }
  closedir(listing);
  return found ? best : name;
}

bool IsOrdinaryName(const Text& component) {
  return !component.empty() && component != "." && component != "..";
}

// The name as it stands in the directory, or, when nothing is there by that spelling
// and the letter case is matched, the entry matching it but for letter case. The exact
// name is tried first, which needs only search permission on the folder.
Text NameInDirectory(int directory, const Text& component, LetterCase letter_case) {
  if (letter_case == LetterCase::kAsSpelled || !IsOrdinaryName(component)) {
    return component;
  }
  struct stat info;
  if (fstatat(directory, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    return component;
  }
  return EntryMatchingCase(directory, component);
}

RunFailure CannotOpenDirectory(int error, const Text& shown) {
  return SystemFailure(error, "cannot open the directory", shown);
}

// The folder a walk starts in: the caller's for a relative path, if it gave one.
Descriptor StartOfWalk(bool absolute, Descriptor given) {
  if (!absolute && given.Valid()) {
    return given;
  }
  Descriptor start(open(absolute ? "/" : ".", kSearchOnly | O_DIRECTORY));
  if (!start.Valid()) {
    const int error = errno;
    throw CannotOpenDirectory(error, absolute ? "/" : ".");
  }
  return start;
}

// One step of a walk: from the folder held at `from` (shown as `from_shown`) into its
// entry `name` (shown as `shown`), which is a folder or a link that leads to one. An
// invalid descriptor when a walk only naming the path cannot go on.
struct Step {
  const Descriptor& from;
  const Text& from_shown;
  const Text& name;
  const Text& shown;
  WalkFor purpose;
};

Descriptor Entered(const Step& step, int& links_followed);

// Where the link held at `link` leads, walked component by component from the link's
// own folder (or from "/"), when the owner rule lets korva follow it.
Descriptor ThroughLink(const Step& step, const Descriptor& link, const struct stat& info,
                       int& links_followed) {
  const bool naming = step.purpose == WalkFor::kNamingOnly;
  if (!IsFollowable(info) || links_followed == kMostLinksFollowed) {
    if (naming) {
      return Descriptor();
    }
    throw IsFollowable(info) ? TooManyLinks("the directory " + step.shown)
                             : UnfollowableLink(info, "the directory " + step.shown);
  }
  const Text target = ReadLinkTarget(link.Get(), step.shown);
  WalkStart start{Descriptor(), step.from_shown, links_followed + 1};
  if (target[0] != '/') {
    start.directory = Duplicated(step.from, step.from_shown);
  }
  WalkedPath reached = WalkTo(target, LetterCase::kAsSpelled, step.purpose, std::move(start));
  links_followed = reached.links_followed;
  if (!reached.directory.Valid() || reached.name.empty() || reached.name == ".") {
    return std::move(reached.directory);
  }
  const Text folder_shown =
      reached.host_path.substr(0, reached.host_path.size() - reached.name.size());
  return Entered(
      Step{reached.directory, folder_shown, reached.name, reached.host_path + '/', step.purpose},
      links_followed);
}

Descriptor Entered(const Step& step, int& links_followed) {
  Descriptor next(openat(step.from.Get(), step.name.c_str(), kSearchOnly | O_NOFOLLOW));
  struct stat info;
  if (!next.Valid() || fstat(next.Get(), &info) != 0) {
    const int error = errno;
    if (step.purpose == WalkFor::kNamingOnly) {
      return Descriptor();
    }
    throw CannotOpenDirectory(error, step.shown);
  }
  if (S_ISDIR(info.st_mode)) {
    return next;
  }
  if (S_ISLNK(info.st_mode)) {
    return ThroughLink(step, next, info, links_followed);
  }
  if (step.purpose == WalkFor::kNamingOnly) {
    return Descriptor();
  }
  throw CannotOpenDirectory(ENOTDIR, step.shown);
}

}  // namespace

WalkedPath WalkTo(const Text& host_path, LetterCase letter_case, WalkFor purpose, WalkStart start) {
  const bool absolute = !host_path.empty() && host_path[0] == '/';
  WalkedPath walked{StartOfWalk(absolute, std::move(start.directory)), Text(),
                    absolute ? Text() : start.shown, start.links_followed};
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = host_path.find('/', begin);
    const Text component =
        host_path.substr(begin, slash == Text::npos ? Text::npos : slash - begin);
    const Text name = NameInDirectory(walked.directory.Get(), component, letter_case);
    if (slash == Text::npos) {
      walked.name = name;
      walked.host_path += name;
      return walked;
    }
    const Text shown = walked.host_path + name + '/';
    if (!name.empty() && name != ".") {
      walked.directory = Entered(Step{walked.directory, walked.host_path, name, shown, purpose},
                                 walked.links_followed);
      if (!walked.directory.Valid()) {
        walked.host_path = shown + host_path.substr(slash + 1);
        walked.name.clear();
        return walked;
      }
    }
    walked.host_path = shown;
    begin = slash + 1;
  }
}

WalkedPath WalkDosPath(const Text& dos_path, WalkFor purpose) {
  return WalkTo(WithForwardSlashes(dos_path), LetterCase::kMatched, purpose);
}

bool IsFollowable(const struct stat& info) {
  return (info.st_uid == geteuid() || info.st_uid == 0) && info.st_nlink == 1;
}

RunFailure UnfollowableLink(const struct stat& info, const Text& what) {
  if (info.st_nlink != 1) {
    return RunFailure(what + " is a symbolic link with " + NumberText(info.st_nlink) +
                      " names (hard links), which korva does not follow");
  }
  return RunFailure(what + " is a symbolic link owned by user " + NumberText(info.st_uid) +
                    ", which korva does not follow");
}

Text ReadLinkTarget(int link, const Text& shown) {
  char target[PATH_MAX];
  const ssize_t length = readlinkat(link, "", target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
    const int error = length < 0 ? errno : length == 0 ? ENOENT : ENAMETOOLONG;
    throw SystemFailure(error, "cannot read the link", shown);
  }
  return Text(target, static_cast<std::size_t>(length));
}

RunFailure TooManyLinks(const Text& what) {
  return RunFailure("cannot open " + what + ": " + std::strerror(ELOOP));
}

Descriptor Duplicated(const Descriptor& directory, const Text& shown) {
  Descriptor copy(fcntl(directory.Get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.Valid()) {
    const int error = errno;
    throw CannotOpenDirectory(error, shown);
  }
  return copy;
}

}  // namespace korva
