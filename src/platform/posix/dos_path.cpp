// DOS paths on a POSIX host (see dos_path.h).

#include "platform/posix/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/users.h"

namespace korva {

Text HostPath(const Text& dos_path) {
  return WalkDosPath(dos_path, WalkFor::kNamingOnly).host_path;
}

// A name that is missing may only look so: when the walk could not match it in another
// letter case (a folder it may not list, one it could not enter, a link it does not
// follow), that is why it was not found.
PathProbe ProbePath(const Text& dos_path) {
  const WalkedPath walked = WalkDosPath(dos_path, WalkFor::kNamingOnly);
  PathProbe probe;
  probe.host_path = walked.host_path;
  struct stat info;
  if (stat(probe.host_path.c_str(), &info) != 0) {
    const int error = errno;
    probe.host_error =
        error == ENOENT && !walked.unmatched.empty() ? walked.unmatched : ErrorText(error);
    return probe;
  }
  probe.kind = S_ISDIR(info.st_mode)   ? PathKind::kDirectory
               : S_ISREG(info.st_mode) ? PathKind::kRegularFile
                                       : PathKind::kOther;
  return probe;
}

Text CurrentFolder() {
  std::vector<char> name(256);
  while (getcwd(name.data(), name.size()) == nullptr) {
    if (errno != ERANGE) {
      return Text();
    }
    name.resize(name.size() * 2);
  }
  return name.data();
}

// The folder the walk holds, named by the kernel's own record of it: in full and with
// every link resolved, whichever way the walk came.
Text FolderInFull(const Text& dos_path) {
  const WalkedPath walked = WalkDosPath(dos_path + "\\.", WalkFor::kNamingOnly);
  if (!walked.directory.Valid()) {
    return Text();
  }
  char full[PATH_MAX];
  const Text proc = "/proc/self/fd/" + NumberText(static_cast<unsigned>(walked.directory.Get()));
  const ssize_t length = readlink(proc.c_str(), full, sizeof full - 1);
  return length > 0 ? Text(full, static_cast<std::size_t>(length)) : Text();
}

namespace {

// "750": a mode as chmod takes it.
Text Octal(mode_t mode) {
  char spelled[8];
  std::snprintf(spelled, sizeof spelled, "%o", static_cast<unsigned>(mode & 07777));
  return spelled;
}

}  // namespace

Text FolderNotPassed() {
  const Text board = CurrentFolder();
  for (std::size_t end = board.find('/', 1);; end = board.find('/', end + 1)) {
    const Text folder = end == Text::npos ? board : board.substr(0, end);
    if (!folder.empty() && faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0) {
      struct stat info;
      if (errno != EACCES || stat(folder.c_str(), &info) != 0) {
        return Text();  // the way cannot be looked at: there is nothing to tell of it
      }
      return folder + ", " + UserNamed(info.st_uid) + "'s of mode " + Octal(info.st_mode);
    }
    if (end == Text::npos) {
      return Text();
    }
  }
}

}  // namespace korva
