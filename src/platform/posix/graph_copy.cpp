// The copy of the graph for the interpreter on a POSIX host. memfd_create and its
// seals are Linux's (3.17) and FreeBSD's (13); elsewhere (macOS, the other BSDs), and on
// a Linux whose kernel or system-call filter refuses them, a pipe takes their place.
// pipe2 is Linux's and the BSDs' (macOS wants pipe and FD_CLOEXEC).

#include "platform/posix/graph_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace korva {
namespace {

RunFailure CannotCopy(int error, const Text& host_path) {
  return SystemFailure(error, "cannot make the copy to show of the graph file", host_path);
}

// Sealed, the file can never again be written, cut or grown, by any process holding
// it, the interpreter included; and the seals cannot be taken off. An invalid
// descriptor where the host has no such file.
Descriptor SealedMemory(const Text& bytes, const Text& host_path) {
#ifdef MFD_ALLOW_SEALING
  Descriptor copy(memfd_create("korva-graph", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!copy.Valid()) {
    const int error = errno;
    if (error == ENOSYS || error == EINVAL || error == EPERM) {
      return copy;
    }
    throw CannotCopy(error, host_path);
  }
  if (const int error = WriteWhole(copy.Get(), bytes)) {
    throw CannotCopy(error, host_path);
  }
  constexpr int kSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
  if (fcntl(copy.Get(), F_ADD_SEALS, kSeals) != 0 || lseek(copy.Get(), 0, SEEK_SET) != 0) {
    const int error = errno;
    throw CannotCopy(error, host_path);
  }
  return copy;
#else
  (void)bytes;
  (void)host_path;
  return Descriptor();
#endif
}

// Filled before the interpreter starts, so korva never waits on it; a pipe holds far
// more than a graph on every host (4 KiB at the least).
Descriptor FilledPipe(const Text& bytes, const Text& host_path) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    const int error = errno;
    throw CannotCopy(error, host_path);
  }
  Descriptor read_end(ends[0]);
  const Descriptor write_end(ends[1]);
  const int flags = fcntl(write_end.Get(), F_GETFL);
  if (flags < 0 || fcntl(write_end.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    const int error = errno;
    throw CannotCopy(error, host_path);
  }
  if (const int error = WriteWhole(write_end.Get(), bytes)) {
    if (error == EAGAIN || error == EWOULDBLOCK) {
      throw RunFailure("the graph file " + host_path +
                       " is larger than a pipe holds, and this host has no sealed file in "
                       "memory to show it from");
    }
    throw CannotCopy(error, host_path);
  }
  return read_end;
}

}  // namespace

Descriptor SealedCopy(const Text& bytes, const Text& host_path) {
  Descriptor copy = SealedMemory(bytes, host_path);
  return copy.Valid() ? std::move(copy) : FilledPipe(bytes, host_path);
}

}  // namespace korva
