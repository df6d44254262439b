// The files a run reads or locks, opened and remembered (see run_inputs.h). Nothing here
// is Linux-only.

#include "platform/posix/run_inputs.h"

#include <fcntl.h>

#include <cerrno>

namespace korva {

// Opening without blocking keeps a named pipe from waiting for a writer before it is
// refused.
Descriptor RunInputs::Open(const WalkedPath& walked, struct stat& info) {
  Descriptor file(openat(walked.directory.Get(), walked.name.c_str(),
                         O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.Valid()) {
    const int error = errno;
    throw SystemFailure(error, "cannot open", walked.host_path);
  }
  if (fstat(file.Get(), &info) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot look at", walked.host_path);
  }
  if (!S_ISREG(info.st_mode)) {
    throw RunFailure("the file " + walked.host_path + " is " + TypeOfFile(info.st_mode) +
                     ", not a regular file");
  }
  const int flags = fcntl(file.Get(), F_GETFL);
  if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot read", walked.host_path);
  }
  Remember(info, walked.host_path, "reads");
  return file;
}

void RunInputs::RememberLockFile(const struct stat& info, const Text& host_path) {
  Remember(info, host_path, "locks the board with");
}

const RunInput* RunInputs::That(const struct stat& info) const {
  for (const RunInput& file : files_) {
    if (file.device == info.st_dev && file.inode == info.st_ino) {
      return &file;
    }
  }
  return nullptr;
}

void RunInputs::Remember(const struct stat& info, const Text& host_path, const Text& use) {
  if (That(info) == nullptr) {
    files_.push_back(RunInput{info.st_dev, info.st_ino, host_path, use});
  }
}

}  // namespace korva
