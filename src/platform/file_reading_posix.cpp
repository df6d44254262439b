// Reading a run's input on a POSIX host: the file the walk reaches, no further than
// the size it had when opened. Nothing here is Linux-only.

#include "platform/file_reading.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/descriptor_posix.h"
#include "platform/path_walk_posix.h"
#include "platform/run_inputs_posix.h"

namespace korva {
namespace {

class FileReader final : public ByteSource {
 public:
  // The read goes no further than the size the file had when it was opened: lines
  // appended meanwhile wait for the next run, and a file that reports no size (as
  // those of /proc do) reads as empty rather than without end.
  explicit FileReader(const Text& dos_path) {
    const WalkedPath walked = WalkDosPath(dos_path, WalkFor::kOpening);
    path_ = walked.host_path;
    struct stat info;
    descriptor_ = OpenRunInput(walked, info);
    left_ = static_cast<std::uint64_t>(info.st_size);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
    if (wanted == 0) {
      return 0;
    }
    for (;;) {
      const ssize_t got = read(descriptor_.Get(), buffer, wanted);
      if (got >= 0) {
        left_ -= static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        const int error = errno;
        throw SystemFailure(error, "cannot read", path_);
      }
    }
  }

 private:
  Text path_;
  Descriptor descriptor_;
  std::uint64_t left_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path) {
  return std::make_unique<FileReader>(dos_path);
}

}  // namespace korva
