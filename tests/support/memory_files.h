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

// Gives out its bytes in reads of at most `chunk` bytes, to exercise buffer edges.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t chunk = 1 << 20)
      : owned_(std::move(bytes)), chunk_(chunk) {}

  // Reads `bytes` where they are, for a benchmark that must not time a copy; they
  // must outlive the source.
  static MemorySource Borrowing(std::string_view bytes) {
    MemorySource source({}, 1 << 20);
    source.borrowed_ = bytes;
    source.borrowing_ = true;
    return source;
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::string_view bytes = borrowing_ ? borrowed_ : std::string_view(owned_);
    const std::size_t count = std::min(std::min(size, chunk_), bytes.size() - position_);
    std::memcpy(buffer, bytes.data() + position_, count);
    position_ += count;
    return count;
  }

 private:
  std::string owned_;
  std::string_view borrowed_;
  bool borrowing_ = false;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

// Files by DOS path; a sink's bytes land in the map as they are written, so a test
// sees what a failed phase left behind.
class MemoryDisk {
 public:
  std::map<std::string, std::string> files;
  int opened = 0;

  auto Opener() {
    return [this](const std::string& path) -> std::unique_ptr<ByteSink> {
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
