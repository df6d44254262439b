// Reading a run's input on a POSIX host: the file the walk reaches, no further than
// the size it had when opened, its holes skipped, and which file that was (device and
// inode). SEEK_DATA and SEEK_HOLE are in POSIX.1-2024, and Linux, the BSDs and macOS
// have them. posix_fadvise is Linux's and the BSDs': macOS has none, and a port there
// would leave the advice out (or give fcntl's F_RDAHEAD).

#include "platform/posix/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/posix/descriptor.h"
#include "platform/posix/path_walk.h"

namespace korva {
namespace {

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

class FileReader final : public ByteSource {
 public:
  // The read goes no further than the size the file had when it was opened: lines
  // appended meanwhile wait for the next run, and a file that reports no size (as
  // those of /proc do) reads as empty rather than without end.
  FileReader(const Text& dos_path, RunInputs& inputs) {
    const WalkedPath walked = WalkDosPath(dos_path, WalkFor::kOpening);
    path_ = walked.host_path;
    struct stat info;
    descriptor_ = inputs.Open(walked, info);
    end_ = info.st_size;
    opened_ = FileAtOpen{static_cast<std::uint64_t>(info.st_dev),
                         static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(end_),
                         Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
    // Read from its first byte to its last once: a log not in the page cache is read
    // ahead further. Advice only, so its result is not looked at: a host that takes
    // none reads the log all the same.
    (void)posix_fadvise(descriptor_.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    if (offset_ == data_end_ && !FindData()) {
      return 0;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, data_end_ - offset_));
    for (;;) {
      const ssize_t got = pread(descriptor_.Get(), buffer, wanted, offset_);
      if (got >= 0) {
        offset_ += got;
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        const int error = errno;
        throw SystemFailure(error, "cannot read", path_);
      }
    }
  }

  std::optional<FileAtOpen> FileOpened() const override { return opened_; }
  std::uint64_t BytesPassed() const override { return static_cast<std::uint64_t>(offset_); }
  Text PathShown() const override { return path_; }

 private:
  // A hole of a sparse file reads as bytes 0, which no line shows, so the read skips
  // to the data after it: a log of terabytes that holds little takes as long as what
  // it holds. A file system that cannot tell its holes has data to the end. False at
  // the end of the file.
  bool FindData() {
    const off_t data = lseek(descriptor_.Get(), offset_, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) {  // nothing but holes from here: they are passed over
        offset_ = end_;
      }
      data_end_ = end_;
      return offset_ < data_end_;
    }
    offset_ = std::min<off_t>(data, end_);
    const off_t hole = lseek(descriptor_.Get(), offset_, SEEK_HOLE);
    data_end_ = hole < 0 ? end_ : std::min<off_t>(hole, end_);
    return offset_ < data_end_;
  }

  Text path_;
  Descriptor descriptor_;
  off_t offset_ = 0;
  off_t data_end_ = 0;  // where the data read from `offset_` ends: a hole, or `end_`
  off_t end_ = 0;
  FileAtOpen opened_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path, RunInputs& inputs) {
  return std::make_unique<FileReader>(dos_path, inputs);
}

}  // namespace korva
