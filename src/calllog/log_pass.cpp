#include "calllog/log_pass.h"

#include <algorithm>
#include <cstring>

#include "calllog/line_tally.h"
#include "text/line_rule.h"

namespace korva {
namespace {

// What the block marks see before the log's first byte and after its last: no CR, LF,
// byte 0 or 26, and no byte of the day key or of "ANSWER", so it marks nothing.
constexpr char kOutsideTheLog = '\x7F';

// The first byte 0 or 26 at or after `from`, or `end`.
const char* FirstZeroOrEndOfFile(const char* from, const char* end) {
  const void* zero = std::memchr(from, 0, static_cast<std::size_t>(end - from));
  const char* const stop = zero != nullptr ? static_cast<const char*>(zero) : end;
  const void* end_of_file = std::memchr(from, kEndOfFile, static_cast<std::size_t>(stop - from));
  return end_of_file != nullptr ? static_cast<const char*>(end_of_file) : stop;
}

// Past the bytes 0 at `from`, eight at a time where it can: a hole in a sparse log
// reads as bytes 0, and may be long.
const char* PastZeros(const char* from, const char* end) {
  std::uint64_t word = 0;
  while (end - from >= 8 && (std::memcpy(&word, from, 8), word == 0)) {
    from += 8;
  }
  while (from < end && *from == '\0') {
    ++from;
  }
  return from;
}

// Takes the bytes 0 out of the `size` bytes at `bytes`, up to the first byte 26, and
// gives how many visible bytes are left; `ended` tells whether a byte 26 cut them.
std::size_t DropZeros(char* bytes, std::size_t size, bool& ended) {
  char* kept = bytes;
  const char* from = bytes;
  const char* const end = bytes + size;
  while (from < end) {
    const char* const stop = FirstZeroOrEndOfFile(from, end);
    std::memmove(kept, from, static_cast<std::size_t>(stop - from));
    kept += stop - from;
    if (stop == end) {
      break;
    }
    if (*stop == kEndOfFile) {
      ended = true;
      break;
    }
    from = PastZeros(stop, end);
  }
  return static_cast<std::size_t>(kept - bytes);
}

// One pass. The window holds the visible bytes not yet dropped: the part of a block
// that the read before left over, then what the last read gave. Whole blocks are
// marked and taken; what is left of a block goes before the next read.
class LogPass {
 public:
  LogPass(ByteSource& log, const PassPlan& plan, const ScanTuning& tuning, PassMemory& memory)
      : log_(log),
        classifier_(tuning.kernel, plan.key),
        memory_(memory),
        tally_(plan, tuning.long_line_bytes),
        window_(memory.ReadArea()) {
    std::memset(window_ - PassMemory::kFront, kOutsideTheLog, PassMemory::kFront);
    tally_.Window().Set(window_, 0);
  }

  PassCounts Run() {
    // A pass that may take no line has nothing to read: the first line it met would
    // already be one past its last.
    while (!tally_.TookLastLine() && !ended_) {
      const std::size_t got = log_.Read(memory_.ReadArea(), memory_.ReadAreaBytes());
      if (got == 0) {
        break;
      }
      size_ += got;
      TakeWholeBlocks();
      if (!tally_.TookLastLine() && !ended_) {
        CarryRest();
      }
    }
    const PassEnd end = TakeTheEnd();
    PassCounts counts = tally_.Counts();
    counts.bytes_passed = log_.BytesPassed();
    counts.end = end;
    return counts;
  }

 private:
  // The input has ended, or the plan's last line was taken: the log's last bytes,
  // fewer than a block, and the line they end.
  PassEnd TakeTheEnd() {
    if (!tally_.TookLastLine()) {
      TakeLastBlock();
      const std::uint64_t end = position_ + size_;
      const PassEnd how = ended_               ? PassEnd::kEndOfFileByte
                          : tally_.InLine(end) ? PassEnd::kInLine
                                               : PassEnd::kAtLineStart;
      tally_.EndInput(end);
      if (!tally_.TookLastLine()) {
        return how;
      }
    }
    return PassEnd::kLastLine;
  }

  void TakeWholeBlocks() {
    while (size_ - at_ >= kBlockBytes && !tally_.TookLastLine()) {
      const std::size_t blocks = (size_ - at_) / kBlockBytes;
      const SweptBlocks swept = classifier_.Sweep(window_ + at_, blocks, position_ + at_, tally_);
      at_ += kBlockBytes * swept.blocks;
      if (swept.at_zero_or_end_of_file) {
        size_ = at_ + DropZeros(window_ + at_, size_ - at_, ended_);
      }
    }
  }

  // The bytes after the last whole block, with those its marks look back at, go
  // right before the read area, where the next read goes on from them.
  void CarryRest() {
    const std::size_t rest = size_ - at_;
    tally_.DropBefore(position_ + at_);
    char* const area = memory_.ReadArea();
    std::memmove(area - rest - kLookBack, window_ + at_ - kLookBack, rest + kLookBack);
    position_ += at_;
    window_ = area - rest;
    size_ = rest;
    at_ = 0;
    tally_.Window().Set(window_, position_);
  }

  // The log's last bytes, fewer than a block, are marked from a copy padded with
  // bytes that mark nothing; bytes 0 and 26 among them are dealt with first.
  void TakeLastBlock() {
    while (size_ > at_ && !tally_.TookLastLine()) {
      const std::size_t rest = size_ - at_;
      char last[kLookBack + kBlockBytes];
      std::memset(last, kOutsideTheLog, sizeof last);
      std::memcpy(last, window_ + at_ - kLookBack, kLookBack + rest);
      const SweptBlocks swept = classifier_.Sweep(last + kLookBack, 1, position_ + at_, tally_);
      if (swept.at_zero_or_end_of_file) {
        size_ = at_ + DropZeros(window_ + at_, rest, ended_);
      } else {
        at_ = size_;
      }
    }
  }

  ByteSource& log_;
  BlockClassifier classifier_;
  PassMemory& memory_;
  LineTally tally_;

  char* window_;
  std::size_t size_ = 0;        // visible bytes in the window
  std::size_t at_ = 0;          // of them, those marked and taken
  std::uint64_t position_ = 0;  // the log's visible byte at window_[0]
  bool ended_ = false;          // a byte 26 ended the input
};

}  // namespace

PassMemory::PassMemory(const ScanTuning& tuning)
    : buffer_bytes_(std::max<std::size_t>(tuning.buffer_bytes, 1)),
      storage_(new char[kFront + buffer_bytes_]) {}

PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, const ScanTuning& tuning) {
  PassMemory memory(tuning);
  return ReadLogPass(log, plan, tuning, memory);
}

PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, const ScanTuning& tuning,
                       PassMemory& memory) {
  return LogPass(log, plan, tuning, memory).Run();
}

}  // namespace korva
