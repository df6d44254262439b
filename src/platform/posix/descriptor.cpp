// The host's error text, writing every byte, and naming a kind of file, for every part
// of the POSIX host. Nothing here is Linux-only.

#include "platform/posix/descriptor.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace korva {
namespace {

// A descriptor that cannot be had fails whatever call wanted it, with words ("Too many
// open files") that name no file of the board: the reason says what is short.
Text TooFewDescriptors() {
  Text have = "korva has too few file descriptors";
  rlimit limit{};
  // Without the limit the reason only leaves out its number.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // Where a run's worth is allowed, descriptors korva was started with took the rest.
    const bool enough = limit.rlim_cur >= static_cast<rlim_t>(kDescriptorsARunNeeds);
    have += " (ulimit -n " + NumberText(limit.rlim_cur) +
            (enough ? ", some of them left open by what started korva)" : ")");
  }
  return have + "; it needs at least " + NumberText(kDescriptorsARunNeeds);
}

}  // namespace

Text ErrorText(int error) {
  const Text text = std::strerror(error);
  if (error == EMFILE) {
    return text + ": " + TooFewDescriptors();
  }
  if (error == ENFILE) {
    return text +
           ": every file the system may hold open is open; end some programs, or raise "
           "the system's limit (sysctl fs.file-max)";
  }
  return text;
}

// A path of any length leaves the reason a readable line.
RunFailure SystemFailure(int error, const Text& what, const Text& path) {
  return RunFailure(what + " " + ShownInReason(path) + ": " + ErrorText(error));
}

int WriteWhole(int descriptor, const Text& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t put = write(descriptor, next, left);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    next += put;
    left -= static_cast<std::size_t>(put);
  }
  return 0;
}

void WriteAll(int descriptor, const Text& bytes, const Text& what) {
  if (const int error = WriteWhole(descriptor, bytes)) {
    throw SystemFailure(error, "cannot write", what);
  }
}

Text TypeOfFile(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a directory";
  }
  if (S_ISCHR(mode)) {
    return "a character device";
  }
  if (S_ISBLK(mode)) {
    return "a block device";
  }
  if (S_ISFIFO(mode)) {
    return "a named pipe";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  if (S_ISLNK(mode)) {
    return "a symbolic link";
  }
  return "not a regular file";
}

}  // namespace korva
