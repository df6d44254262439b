#pragma once

// The slow path of a pass: what the block marks cannot judge (bytes 0 and 26, an LF
// of a line's own, a line that crosses a read) reaches the pass as a line's visible
// bytes in pieces of any size, and is judged here as it arrives.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "calllog/log_format.h"
#include "text/text.h"

namespace korva {

// Whether a needle occurs in a line that arrives in pieces: it may lie inside one
// piece or straddle the pieces before. A piece may be a single byte, so taking one
// allocates nothing and sets up no search. The needles are the day key and "ANSWER".
class NeedleWatch {
 public:
  static constexpr std::size_t kLongestNeedle = 16;
  static constexpr std::size_t kLongPiece = 64;

  explicit NeedleWatch(const Text& needle);

  bool Found() const { return found_; }
  void Reset() {
    found_ = false;
    tail_size_ = 0;
  }

  void Take(const char* bytes, std::size_t count) {
    if (found_ || needle_.empty()) {
      return;
    }
    const std::string_view piece(bytes, count);
    found_ = StraddlesIntoPiece(piece) || HoldsNeedle(piece);
    KeepTail(piece);
  }

 private:
  bool HoldsNeedle(std::string_view piece) const;
  bool StraddlesIntoPiece(std::string_view piece) const;
  void KeepTail(std::string_view piece);

  Text needle_;
  bool found_ = false;
  char tail_[kLongestNeedle - 1] = {};
  std::size_t tail_size_ = 0;
};

// What the scan needs to know of the line in progress, from its visible bytes as
// they arrive in any number of pieces.
class LineJudge {
 public:
  LineJudge(const Text& key, bool answers) : key_(key), answer_(answers ? kAnswered : Text()) {}

  // Pieces of a few bytes (reads that small, or bytes 0 between the line's bytes) are
  // gathered and watched together, up to a long piece: watching costs more per call
  // than per byte.
  void Take(const char* bytes, std::size_t count) {
    const std::size_t to_head = std::min(count, kHeadBytes - head_size_);
    std::memcpy(head_ + head_size_, bytes, to_head);
    head_size_ += to_head;
    if (gathered_ + count > sizeof gathered_bytes_) {
      WatchGathered();
    }
    if (count >= sizeof gathered_bytes_) {
      Watch(bytes, count);
      return;
    }
    std::memcpy(gathered_bytes_ + gathered_, bytes, count);
    gathered_ += count;
  }

  // The line has ended; what it holds can be asked now.
  void End() { WatchGathered(); }

  bool HasKey() const { return key_.Found(); }
  bool HasAnswer() const { return answer_.Found(); }
  int Hour() const { return HourOfLineStart(head_, head_size_); }

  void Reset() {
    head_size_ = 0;
    gathered_ = 0;
    key_.Reset();
    answer_.Reset();
  }

 private:
  void Watch(const char* bytes, std::size_t count) {
    key_.Take(bytes, count);
    answer_.Take(bytes, count);
  }

  void WatchGathered() {
    if (gathered_ > 0) {
      Watch(gathered_bytes_, gathered_);
      gathered_ = 0;
    }
  }

  char head_[kHeadBytes] = {};
  std::size_t head_size_ = 0;
  char gathered_bytes_[NeedleWatch::kLongPiece] = {};
  std::size_t gathered_ = 0;
  NeedleWatch key_;
  NeedleWatch answer_;
};

}  // namespace korva
