// The walk of a host path, one directory descriptor at a time (see path_walk_posix.h).
// Nothing here is Linux-only.

#include "platform/path_walk_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace korva {
namespace {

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

// The entry of the directory open at `directory` that equals `name` but for ASCII
// letter case; the first in byte order when there are several, `name` itself when
// there is none. The listing is read from the very directory the walk holds.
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
// and the letter case is matched, the entry matching it but for letter case.
Text NameInDirectory(int directory, const Text& component, LetterCase letter_case) {
  if (letter_case == LetterCase::kAsSpelled || !IsOrdinaryName(component)) {
    return component;
  }
  struct stat info;
  if (fstatat(directory, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return component;
  }
  return EntryMatchingCase(directory, component);
}

// A link standing for a directory is followed only when it belongs to the user korva
// runs as or to root (the system's own links, such as /var/run); anyone else's link
// could turn a board's folder into any folder the process may write.
Descriptor OpenLinkedDirectory(int directory, const Text& name, const Text& shown) {
  struct stat link;
  if (fstatat(directory, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot open the directory", shown);
  }
  if (!S_ISLNK(link.st_mode)) {
    throw SystemFailure(ENOTDIR, "cannot open the directory", shown);
  }
  if (link.st_uid != geteuid() && link.st_uid != 0) {
    throw RunFailure("the directory " + shown + " is a symbolic link owned by user " +
                     NumberText(link.st_uid) + ", which korva does not follow");
  }
  const int opened = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot open the directory", shown);
  }
  return Descriptor(opened);
}

// A walk only naming a path enters a folder by any link, as the name is all it gives;
// an invalid descriptor when there is no folder to enter.
Descriptor OpenAnyDirectory(int directory, const Text& name) {
  struct stat info;
  const bool folder = fstatat(directory, name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
  return Descriptor(folder ? openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : -1);
}

// Moves the walk into its folder `name`. False when a walk only naming the path cannot
// enter it: the walk ends there.
bool Enter(WalkedPath& walked, const Text& name, WalkFor purpose) {
  const int next =
      openat(walked.directory.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int error = errno;
  if (next >= 0) {
    walked.directory = Descriptor(next);
  } else if (purpose == WalkFor::kNamingOnly) {
    walked.directory = OpenAnyDirectory(walked.directory.Get(), name);
  } else if (error == ELOOP || error == ENOTDIR) {  // a link, or no directory at all
    walked.directory = OpenLinkedDirectory(walked.directory.Get(), name, walked.host_path);
  } else {
    throw SystemFailure(error, "cannot open the directory", walked.host_path);
  }
  return walked.directory.Valid();
}

// The folder a walk starts in: the caller's for a relative path, if it gave one.
Descriptor StartOfWalk(bool absolute, Descriptor given) {
  if (!absolute && given.Valid()) {
    return given;
  }
  Descriptor start(open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!start.Valid()) {
    const int error = errno;
    throw SystemFailure(error, "cannot open the directory", absolute ? "/" : ".");
  }
  return start;
}

}  // namespace

WalkedPath WalkTo(const Text& host_path, LetterCase letter_case, WalkFor purpose, WalkStart start) {
  const bool absolute = !host_path.empty() && host_path[0] == '/';
  WalkedPath walked{StartOfWalk(absolute, std::move(start.directory)), Text(),
                    absolute ? Text() : start.shown};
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
    walked.host_path += name + '/';
    if (!name.empty() && name != "." && !Enter(walked, name, purpose)) {
      walked.host_path += host_path.substr(slash + 1);
      walked.name.clear();
      return walked;
    }
    begin = slash + 1;
  }
}

WalkedPath WalkDosPath(const Text& dos_path, WalkFor purpose) {
  return WalkTo(WithForwardSlashes(dos_path), LetterCase::kMatched, purpose);
}

}  // namespace korva
