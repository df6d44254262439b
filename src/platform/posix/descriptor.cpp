// Writing every byte and naming a kind of file, for every part of the POSIX host.
// Nothing here is Linux-only.

#include "platform/posix/descriptor.h"

#include <sys/stat.h>

#include <cerrno>

namespace korva {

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
