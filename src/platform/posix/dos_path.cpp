// DOS paths on a POSIX host (see dos_path.h).

#include "platform/posix/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/path_walk.h"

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

}  // namespace korva
