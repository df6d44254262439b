// DOS paths on a POSIX host (see dos_path.h).

#include "platform/posix/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/path_walk.h"

namespace korva {

Text HostPath(const Text& dos_path) {
  return WalkDosPath(dos_path, WalkFor::kNamingOnly).host_path;
}

PathProbe ProbePath(const Text& dos_path) {
  PathProbe probe;
  probe.host_path = HostPath(dos_path);
  struct stat info;
  if (stat(probe.host_path.c_str(), &info) != 0) {
    probe.host_error = std::strerror(errno);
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
