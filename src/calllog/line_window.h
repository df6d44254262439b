#pragma once

// The bytes of the log a pass can still look at: the window of visible bytes that the
// last read left, and the first bytes of the line in progress where it began in a
// window before, which is all its hour is read from.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "calllog/block_bits.h"
#include "calllog/log_format.h"

namespace korva {

class LineWindow {
 public:
  // The visible bytes from the log's visible byte `position` on lie at `bytes`, until
  // the next call; before it, KeepHead must have been given the position from which
  // they are kept.
  void Set(const char* bytes, std::uint64_t position) {
    bytes_ = bytes;
    position_ = position;
  }

  // Where the visible byte `position` lies: in the window, or among the few bytes
  // before it that the window keeps.
  const char* Byte(std::uint64_t position) const {
    assert(position + kLookBack >= position_);
    return position >= position_ ? bytes_ + (position - position_)
                                 : bytes_ - (position_ - position);
  }

  // The window's bytes before `position` are about to be dropped: keeps the first
  // bytes of the line that starts at `line_start` that lie among them.
  void KeepHead(std::uint64_t line_start, std::uint64_t position) {
    if (head_start_ != line_start) {
      head_start_ = line_start;
      head_size_ = 0;
    }
    const std::uint64_t from = head_start_ + head_size_;
    if (head_size_ < kHeadBytes && from < position) {
      assert(from >= position_);
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::uint64_t>(kHeadBytes - head_size_, position - from));
      std::memcpy(head_ + head_size_, Byte(from), count);
      head_size_ += count;
    }
  }

  // The hour of the line of `length` bytes from `start`, 0 for none.
  int Hour(std::uint64_t start, std::uint64_t length) const {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, kHeadBytes));
    if (start >= position_) {
      return HourOfLineStart(Byte(start), wanted);
    }
    // Begun in an earlier window: its first bytes are in the head, up to this window's
    // first byte, and the rest here.
    assert(head_start_ == start && start + head_size_ == std::min(position_, start + kHeadBytes));
    char bytes[kHeadBytes];
    std::memcpy(bytes, head_, head_size_);
    if (wanted > head_size_) {
      std::memcpy(bytes + head_size_, bytes_, wanted - head_size_);
    }
    return HourOfLineStart(bytes, wanted);
  }

  // The hour of the line from `start` to the line end `end`, a CR in the window; 0
  // for none. A line that starts in the window, as all but a few do, has its hour
  // field read without a branch: for a line too short to hold it, bytes before the
  // CR are read in its place and their hour dropped.
  int HourOfLineEndingAt(std::uint64_t start, std::uint64_t end) const {
    if (start < position_) {
      return Hour(start, end - start);
    }
    constexpr std::uint64_t kFieldEnd = kHeadBytes - 1;
    const bool holds_field = end - start >= kFieldEnd;
    const auto* const line = reinterpret_cast<const unsigned char*>(
        Byte(BranchlessChoice(holds_field, start, end - kFieldEnd)));
    return static_cast<int>(BranchlessChoice(holds_field, HourOfField(line[6], line[7]), 0));
  }

 private:
  const char* bytes_ = nullptr;
  std::uint64_t position_ = 0;
  // The first bytes of the line that starts at head_start_, as far as they lay in
  // windows before this one.
  std::uint64_t head_start_ = 0;
  std::size_t head_size_ = 0;
  char head_[kHeadBytes] = {};
};

}  // namespace korva
