#pragma once

// In-memory stand-ins for the host's files, for tests of the phases that read or
// write one.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "text/byte_stream.h"
#include "text/run_failure.h"

namespace korva::testing {

// Gives out its bytes in reads of at most `chunk` bytes, to exercise buffer edges. It
// stands for file 1 of a volume 1, holding its bytes when opened.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t chunk = 1 << 20)
      : reading_{std::move(bytes), {}, false, chunk} {
    file_.size = reading_.owned.size();
  }

  // Reads `bytes` where they are, for a benchmark or a fuzz target that must not
  // spend its time on a copy; they must outlive the source.
  static MemorySource Borrowing(std::string_view bytes, std::size_t chunk = 1 << 20) {
    MemorySource source({}, chunk);
    source.reading_.borrowed = bytes;
    source.reading_.borrowing = true;
    source.file_.size = bytes.size();
    return source;
  }

  // Stands for another file (one renamed over the first, say), for a file that held
  // `size_at_open` bytes when opened and gives only its bytes (one cut while read), and
  // for one whose bytes were changed at `modified` (rewritten in place).
  MemorySource& AsFile(std::uint64_t file, std::uint64_t size_at_open, std::int64_t modified = 0) {
    file_.file = file;
    file_.size = size_at_open;
    file_.modified = modified;
    return *this;
  }

  // Stands for the file a reason names `path`.
  MemorySource& Named(std::string path) {
    path_ = std::move(path);
    return *this;
  }

  std::size_t Read(char* buffer, std::size_t size) override { return reading_.Read(buffer, size); }
  std::optional<FileAtOpen> FileOpened() const override { return file_; }
  std::uint64_t BytesPassed() const override { return reading_.position; }
  std::string PathShown() const override { return path_; }

 private:
  // The reading lives outside the polymorphic class, each of whose member accesses the
  // undefined-behaviour sanitizer checks: a fuzz target makes millions of reads.
  struct Reading {
    std::string owned;
    std::string_view borrowed;
    bool borrowing;
    std::size_t chunk;
    std::size_t position = 0;

    std::size_t Read(char* buffer, std::size_t size) {
      const std::string_view bytes = borrowing ? borrowed : std::string_view(owned);
      const std::size_t count = std::min(std::min(size, chunk), bytes.size() - position);
      std::memcpy(buffer, bytes.data() + position, count);
      position += count;
      return count;
    }
  };

  Reading reading_;
  FileAtOpen file_{1, 1, 0, 0, 0};
  std::string path_;
};

// Files by DOS path; a sink's bytes land in the map as they are written, so a test
// sees what a failed phase left behind.
class MemoryDisk {
 public:
  std::map<std::string, std::string> files;
  int opened = 0;

  auto Opener() {
    return [this](GraphKind, const std::string& path) -> std::unique_ptr<ByteSink> {
      ++opened;
      files[path].clear();
      return std::make_unique<Sink>(files[path]);
    };
  }

 private:
  class Sink final : public ByteSink {
   public:
    explicit Sink(std::string& target) : target_(target) {}
    void Write(const std::string& bytes) override { target_ += bytes; }
    void Close() override {}

   private:
    std::string& target_;
  };
};

}  // namespace korva::testing
