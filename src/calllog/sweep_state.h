#pragma once

// What the sweep's loops share (sweep_*.h, block_sweep.h): what a kernel finds in a
// block, where a sweep stands, what a loop leaves to another and what a sweep is
// built for.

#include <cstddef>
#include <cstdint>

#include "calllog/block_bits.h"
#include "calllog/line_tally.h"

namespace korva {
namespace block_sweep {

// What a kernel's first look finds in one block: its CRs and LFs, whether it holds a
// byte 0 or 26, and where the day key may end. Only blocks that may hold a line of
// today are looked at again, for where the key does end (Keys) and "ANSWER" (Answers).
struct BlockBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t maybe_key = 0;  // every end of the key, and a few more
  bool zero_or_end_of_file = false;
};

// The first look for the key compares three of its five bytes, counted back from its
// last: its last two and its second (the day's digits and the month's last), which
// other dates seldom share; where they stand, so do the hyphen and the month's first
// byte, which most dates share.
constexpr int kMaybeKeyBacks[] = {0, 1, 3};
constexpr int kRestOfKeyBacks[] = {2, 4};

// What a sweep's loop met that it leaves to another: a block of another kind, the end
// of the blocks, a byte 0 or 26, the plan's last line, or a queue of answered lines
// to be read.
enum class Next {
  kQuietBlock,
  kMarkedBlock,
  kLongLineBlock,
  kFullQueue,
  // The sweep ends at any of these.
  kEnd,
  kZeroOrEndOfFile,
  kLastLine
};

// Where a sweep stands: its next block, that block's place in the log, and the
// tally's carry. Each loop holds the parts it changes in registers of its own while it
// runs (a Here, and a carry of its own), and puts them back when it stops.
struct SweepState {
  const char* bytes;
  const char* end;
  std::uint64_t position;
  LineTally::Carry carry;

  void Advance() {
    bytes += kBlockBytes;
    position += kBlockBytes;
  }
};

// The block a loop is at, and its place in the log.
struct Here {
  explicit Here(const SweepState& sweep) : bytes(sweep.bytes), position(sweep.position) {}

  void Advance() {
    bytes += kBlockBytes;
    position += kBlockBytes;
  }
  void PutInto(SweepState& sweep) const {
    sweep.bytes = bytes;
    sweep.position = position;
  }

  const char* bytes;
  std::uint64_t position;
};

// What a sweep is built for: a machine that counts bits in one instruction
// (kFastCount); a plan that takes every line and every line of today (kNoLimits,
// PassPlan::HasNoLimits), as the one read's does, where passes 2 and 3 take lines one
// by one; and whether the log's CRs and LFs are still noted (kNotesCrLf), as they are
// until both have been seen, which in most logs is within their first line.
template <bool kFastCountAsked, bool kNoLimitsAsked, bool kNotesCrLfAsked>
struct SweepBuild {
  static constexpr bool kFastCount = kFastCountAsked;
  static constexpr bool kNoLimits = kNoLimitsAsked;
  static constexpr bool kNotesCrLf = kNotesCrLfAsked;
};

}  // namespace block_sweep
}  // namespace korva
