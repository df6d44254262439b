// The walk of a host path, one folder at a time (see path_walk.h). Linux-only:
// folders held as O_PATH descriptors, and links read through one.

#include "platform/posix/path_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/posix/users.h"

namespace korva {
namespace {

// A folder held for search only: what passing through it needs, and no more.
constexpr int kSearchOnly = O_PATH | O_CLOEXEC;

char LowerAscii(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

Text LowerCased(Text text) {
  for (char& byte : text) {
    byte = LowerAscii(byte);
  }
  return text;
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

// How a reason names the folder whose host path, up to its last "/", is `shown`.
Text FolderNamed(const Text& shown) {
  return shown.empty() ? "the current folder" : "the folder " + shown;
}

// A name as the walk found it in its folder, and, when the folder could not be listed
// to match it, why (WalkedPath::unmatched).
struct FoundName {
  Text name;
  Text unmatched;
};

FoundName CannotList(int error, const Text& shown, const Text& name) {
  return FoundName{
      name, SystemFailure(error, "cannot list",
                          FolderNamed(shown) + " to find " + name + " in another letter case")
                .what()};
}

// The entry of the directory held at `directory` (shown as `shown`) that equals `name`
// but for ASCII letter case; the first in byte order when there are several, `name`
// itself when there is none. The listing is read from the very directory the walk
// holds.
FoundName EntryMatchingCase(int directory, const Text& shown, const Text& name) {
  const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
  if (listing == nullptr) {
    const int error = errno;
    if (listed >= 0) {
      close(listed);  // opened for reading only: nothing to lose
    }
    return CannotList(error, shown, name);
  }
  Text best;
  bool found = false;
  for (;;) {
    errno = 0;  // readdir tells its end from its failure by errno alone
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      break;
    }
    const Text candidate = entry->d_name;
    if (EqualIgnoringAsciiCase(candidate, name) && (!found || candidate < best)) {
      best = candidate;
      found = true;
    }
  }
  const int error = errno;
  closedir(listing);  // a listing only read loses nothing when it is closed
  if (error != 0) {
    return CannotList(error, shown, name);
  }
  return FoundName{found ? best : name, Text()};
}

bool IsOrdinaryName(const Text& component) {
  return !component.empty() && component != "." && component != "..";
}

// Whether the folder held at `directory` has an entry `name` (a link not followed); also
// true when the look fails for another reason than that, which opening the name shows.
bool IsThere(int directory, const Text& name) {
  struct stat info;
  return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// The name as it stands in the directory, or, when nothing is there by that spelling
// and the letter case is matched, in upper case (as DOS names are), in lower case, and
// else the entry matching it but for letter case. The three spellings need only search
// permission on the folder, the listing needs read permission as well.
FoundName NameInDirectory(int directory, const Text& shown, const Text& component,
                          LetterCase letter_case) {
  if (letter_case == LetterCase::kAsSpelled || !IsOrdinaryName(component)) {
    return FoundName{component, Text()};
  }
  for (const Text& spelling : {component, UpperCased(component), LowerCased(component)}) {
    if (IsThere(directory, spelling)) {
      return FoundName{spelling, Text()};
    }
  }
  return EntryMatchingCase(directory, shown, component);
}

RunFailure CannotOpenDirectory(int error, const Text& shown) {
  return SystemFailure(error, "cannot open the directory", shown);
}

// The folder a walk starts in: the caller's for a relative path, if it gave one.
Descriptor StartOfWalk(bool absolute, Descriptor given) {
  if (!absolute && given.Valid()) {
    return given;
  }
  given.Close();  // before "/" is opened, so that a walk holds no more than it needs
  Descriptor start(open(absolute ? "/" : ".", kSearchOnly | O_DIRECTORY));
  if (!start.Valid()) {
    const int error = errno;
    throw CannotOpenDirectory(error, absolute ? "/" : ".");
  }
  return start;
}

// One step of a walk: from the folder `from` (shown as `from_shown`), which the step
// takes over, into its entry `name` (shown as `shown`), which is a folder or a link
// that leads to one.
struct Step {
  Descriptor from;
  const Text& from_shown;
  const Text& name;
  const Text& shown;
  WalkFor purpose;
};

// What the steps of one walk share: the links followed so far, and why a walk only
// naming the path ended where it did (WalkedPath::unmatched).
struct Trail {
  int links_followed;
  Text ended_because;
};

// A step that cannot be taken: the RunFailure when opening; when only naming, the end
// of the walk (no folder), its reason kept.
Descriptor CannotGoOn(const Step& step, const RunFailure& failure, Trail& trail) {
  if (step.purpose == WalkFor::kOpening) {
    throw failure;
  }
  trail.ended_because = failure.what();
  return Descriptor();
}

Descriptor Entered(Step& step, Trail& trail);

// Where the link held at `link` leads, walked component by component from the link's
// own folder (or from "/"), when WhyLinkIsNotFollowed lets korva follow it. The link
// is read and let go, and the folder handed on, before the target is walked.
Descriptor ThroughLink(Step& step, Descriptor link, const struct stat& info, Trail& trail) {
  const Text what = "the directory " + step.shown;
  const Text refusal = WhyLinkIsNotFollowed(info, step.from.Get(), step.from_shown, what);
  if (!refusal.empty()) {
    return CannotGoOn(step, RunFailure(refusal), trail);
  }
  if (trail.links_followed == kMostLinksFollowed) {
    return CannotGoOn(step, TooManyLinks(what), trail);
  }
  const Text target = ReadLinkTarget(link.Get(), step.shown);
  link.Close();
  WalkStart start{Descriptor(), step.from_shown, trail.links_followed + 1};
  if (target[0] != '/') {
    start.directory = std::move(step.from);
  }
  step.from.Close();
  WalkedPath reached = WalkTo(target, LetterCase::kAsSpelled, step.purpose, std::move(start));
  trail.links_followed = reached.links_followed;
  trail.ended_because = reached.unmatched;
  if (!reached.directory.Valid() || reached.name.empty() || reached.name == ".") {
    return std::move(reached.directory);
  }
  const Text folder_shown =
      reached.host_path.substr(0, reached.host_path.size() - reached.name.size());
  const Text shown = reached.host_path + '/';
  Step last{std::move(reached.directory), folder_shown, reached.name, shown, step.purpose};
  return Entered(last, trail);
}

Descriptor Entered(Step& step, Trail& trail) {
  Descriptor next(openat(step.from.Get(), step.name.c_str(), kSearchOnly | O_NOFOLLOW));
  struct stat info;
  if (!next.Valid() || fstat(next.Get(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT && step.purpose == WalkFor::kNamingOnly) {
      return Descriptor();  // in no spelling, and matched in none: the host says as much
    }
    return CannotGoOn(step, CannotOpenDirectory(error, step.shown), trail);
  }
  if (S_ISDIR(info.st_mode)) {
    return next;
  }
  if (S_ISLNK(info.st_mode)) {
    return ThroughLink(step, std::move(next), info, trail);
  }
  return CannotGoOn(step, CannotOpenDirectory(ENOTDIR, step.shown), trail);
}

// The folder named `found`, entered from `step`'s: a name in none of the spellings
// tried, in a folder that could not be listed, goes no further, for that reason.
Descriptor IntoFolder(Step& step, const FoundName& found, Trail& trail) {
  if (!found.unmatched.empty()) {
    return CannotGoOn(step, RunFailure(found.unmatched), trail);
  }
  return Entered(step, trail);
}

}  // namespace

WalkedPath WalkTo(const Text& host_path, LetterCase letter_case, WalkFor purpose, WalkStart start) {
  const bool absolute = !host_path.empty() && host_path[0] == '/';
  WalkedPath walked{StartOfWalk(absolute, std::move(start.directory)), Text(),
                    absolute ? Text() : start.shown, start.links_followed, Text()};
  Trail trail{start.links_followed, Text()};
  for (std::size_t begin = 0;;) {
    const std::size_t slash = host_path.find('/', begin);
    const Text component =
        host_path.substr(begin, slash == Text::npos ? Text::npos : slash - begin);
    const FoundName found =
        NameInDirectory(walked.directory.Get(), walked.host_path, component, letter_case);
    walked.links_followed = trail.links_followed;
    if (slash == Text::npos) {
      walked.name = found.name;
      walked.host_path += found.name;
      walked.unmatched = found.unmatched;
      return walked;
    }
    const Text shown = walked.host_path + found.name + '/';
    if (!found.name.empty() && found.name != ".") {
      Step step{std::move(walked.directory), walked.host_path, found.name, shown, purpose};
      walked.directory = IntoFolder(step, found, trail);
      if (!walked.directory.Valid()) {
        walked.host_path = shown + host_path.substr(slash + 1);
        walked.links_followed = trail.links_followed;
        walked.unmatched = trail.ended_because;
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

Text WhyLinkIsNotFollowed(const struct stat& link, int folder, const Text& folder_shown,
                          const Text& what) {
  if (link.st_nlink != 1) {
    return what + " is a symbolic link with " + NumberText(link.st_nlink) +
           " names (hard links), which korva does not follow";
  }
  if (link.st_uid != geteuid() && link.st_uid != 0) {
    return what + " is a symbolic link owned by " + UserNamed(link.st_uid) +
           ", which korva does not follow";
  }
  if (geteuid() != 0) {
    return Text();
  }
  struct stat held;
  if (fstat(folder, &held) != 0) {
    const int error = errno;
    return SystemFailure(error, "cannot look at", FolderNamed(folder_shown)).what();
  }
  if (held.st_uid != 0 || (held.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return what +
           " is a symbolic link in a folder that users other than root may write, which korva "
           "run as root does not follow";
  }
  return Text();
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
  return RunFailure("cannot open " + what + ": " + ErrorText(ELOOP));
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
