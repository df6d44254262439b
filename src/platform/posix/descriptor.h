#pragma once

// What every part of the POSIX host shares: an owned file descriptor, the host's error
// text and the failure that carries it, writing every byte, the words for a kind of
// file, and whether two looks saw one file. Nothing here is Linux-only.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <utility>

#include "text/run_failure.h"
#include "text/text.h"

namespace korva {

// The descriptors a run may need open at once, standard input, output and error
// included: what `ulimit -n` must allow at least. korva itself needs 8 for both graphs
// (the board's lock and its folder, the graph being written and its folder, the copy
// for the display); the interpreter's shell moves the copy's descriptor above 9 to
// redirect it, which takes the rest. The fault tests run korva at this limit.
constexpr int kDescriptorsARunNeeds = 12;

// The host's text for the errno `error`, as a reason gives it: strerror's words, and for
// a process or a system out of file descriptors, what korva has and needs.
Text ErrorText(int error);

// "`what` `path`: " and ErrorText(error). `error` is the errno of the failed call, taken
// before anything else could change it.
RunFailure SystemFailure(int error, const Text& what, const Text& path);

// One owned file descriptor; closing it twice is prevented.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }

  int Get() const { return descriptor_; }
  bool Valid() const { return descriptor_ >= 0; }
  // Gives the descriptor up; the caller closes it.
  int Release() { return std::exchange(descriptor_, -1); }
  void Close() {
    if (descriptor_ >= 0) {
      close(descriptor_);
      descriptor_ = -1;
    }
  }

 private:
  int descriptor_ = -1;
};

// Writes all of `bytes`, again after an interrupted write; gives 0, or the errno of
// the write that failed.
int WriteWhole(int descriptor, const Text& bytes);

// WriteWhole, a failure being a RunFailure that names `what`.
void WriteAll(int descriptor, const Text& bytes, const Text& what);

// What a file of this mode is, for a reason: "a directory", "a named pipe" and so on.
Text TypeOfFile(mode_t mode);

// Whether two looks saw one file: the same device and inode.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace korva
