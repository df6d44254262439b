#pragma once

// The sweep that every block kernel shares: how a kernel's marks of each block reach
// the line tally. Only the kernels' own files include this; each inlines it.

#include <cstddef>
#include <cstdint>

#include "calllog/block_kernels.h"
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
// tally's carry, held in registers while it runs.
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

#define KORVA_INLINE __attribute__((always_inline)) inline

// Each loop runs over blocks of one kind, with the carry in registers, and leaves what
// it cannot take to the sweep. kNoLimits: the plan takes every line and every line of
// today (PassPlan::HasNoLimits), as the one read's does; only passes 2 and 3 take
// lines one by one.

// What SweepQuietBlocks carries from block to block, each part in a register.
struct QuietCarry {
  explicit QuietCarry(const LineTally::Carry& carry)
      : endings(carry.endings), line_start(carry.line_start), lines_left(carry.lines_left) {}

  // The endings of a block, its CRs and LFs noted.
  Endings EndingsOf(const BlockBits& bits) {
    crs |= bits.cr;
    lfs |= bits.lf;
    return korva::EndingsOf(endings, bits.cr, bits.lf);
  }

  void PutInto(LineTally::Carry& carry) const {
    carry.endings = endings;
    carry.line_start = line_start;
    carry.lines_left = lines_left;
    carry.crs_seen |= crs;
    carry.lfs_seen |= lfs;
  }

  EndingCarry endings;
  std::uint64_t line_start;
  std::uint64_t lines_left;
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
};

// Blocks that hold no line of today, each taken at once, without a branch that
// depends on where their lines end; under a plan with limits, the block that holds
// its last line is taken line by line.
template <bool kFastCount, bool kNoLimits, class Kernel>
KORVA_INLINE Next SweepQuietBlocks(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  // The line in progress holds the key through every block it takes, or none of them.
  if (sweep.carry.line_has_key) {
    return Next::kMarkedBlock;
  }
  QuietCarry quiet(sweep.carry);
  const std::uint64_t long_line = tally.LongLine();
  Next next = Next::kEnd;
  for (; sweep.bytes != sweep.end; sweep.Advance()) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    const bool in_long_line = sweep.position - quiet.line_start > long_line;
    if (bits.zero_or_end_of_file || (bits.maybe_key | std::uint64_t{in_long_line}) != 0) {
      next = bits.zero_or_end_of_file ? Next::kZeroOrEndOfFile : Next::kMarkedBlock;
      break;
    }
    const Endings endings = quiet.EndingsOf(bits);
    const std::uint64_t lines = BitsSet<kFastCount>(endings.line_ends);
    if (!kNoLimits && lines >= quiet.lines_left) {
      quiet.PutInto(sweep.carry);
      tally.TakeLastLines(sweep.carry, endings, sweep.position);
      return Next::kLastLine;
    }
    quiet.lines_left -= lines;
    quiet.line_start = BranchlessChoice(
        endings.ending != 0, PastHighestBit(endings.ending, sweep.position), quiet.line_start);
  }
  quiet.PutInto(sweep.carry);
  return next;
}

// Blocks that may hold a line of today, each marked for "ANSWER" too, under a plan
// with limits, whose lines are taken one by one.
template <class Kernel>
KORVA_INLINE Next SweepMarkedBlocks(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  for (; sweep.bytes != sweep.end; sweep.Advance()) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    if (bits.zero_or_end_of_file) {
      return Next::kZeroOrEndOfFile;
    }
    // Left on the first look's word, so that a block it sent here is taken here.
    if (!tally.MayHoldLineOfToday(sweep.carry, bits.maybe_key, sweep.position)) {
      return Next::kQuietBlock;
    }
    if (tally.GoesOnWithLongLine(sweep.carry, bits.cr, sweep.position)) {
      return Next::kLongLineBlock;
    }
    const std::uint64_t key = kernel.Keys(sweep.bytes, bits.maybe_key);
    const std::uint64_t answer = kernel.Answers(sweep.bytes);
    sweep.carry.crs_seen |= bits.cr;
    sweep.carry.lfs_seen |= bits.lf;
    const Endings endings = EndingsOf(sweep.carry.endings, bits.cr, bits.lf);
    if (!tally.TakeMarkedBlock(sweep.carry, endings, key, answer, sweep.position)) {
      return Next::kLastLine;
    }
  }
  return Next::kEnd;
}

// What SweepBlocksOfToday carries from block to block, each part in a register.
struct TodayCarry {
  explicit TodayCarry(const LineTally::Carry& carry, AnsweredHours::QueuedLine* cursor)
      : endings(carry.endings),
        line_start(carry.line_start),
        line_has_key(carry.line_has_key),
        line_answered(LineTally::AnswerFound(carry)),
        queue(cursor) {}

  // Every line of the block at `position`, its lines of today and, queued for their
  // hours, its answered lines of today, from the marks at once: a key or "ANSWER"
  // mark runs up to the line end after it by an addition.
  template <bool kFastCount>
  KORVA_INLINE void Take(const BlockBits& bits, std::uint64_t key, std::uint64_t answer,
                         std::uint64_t position) {
    crs |= bits.cr;
    lfs |= bits.lf;
    const Endings block = EndingsOf(endings, bits.cr, bits.lf);
    std::uint64_t of_today = 0;
    std::uint64_t answered = 0;
    line_has_key = MarksReachLineEnds(block.line_ends, key, line_has_key, of_today);
    line_answered = MarksReachLineEnds(block.line_ends, answer, line_answered, answered);
    lines += BitsSet<kFastCount>(block.line_ends);
    lines_of_today += BitsSet<kFastCount>(of_today);
    QueueAnsweredLines(queue, of_today & answered, block.ending, line_start, position);
    line_start =
        BranchlessChoice(block.ending != 0, PastHighestBit(block.ending, position), line_start);
  }

  // Back into the tally's carry, for the block at `position`, which was not taken.
  void PutInto(LineTally::Carry& carry, std::uint64_t position) const {
    carry.endings = endings;
    carry.line_start = line_start;
    carry.line_has_key = line_has_key;
    // Any place past the start of the line in progress tells that it holds "ANSWER".
    carry.last_answer_end = line_answered ? position : carry.last_answer_end;
    carry.answers_sought_to = position;
    carry.lines_left -= lines;
    carry.lines_of_today += lines_of_today;
    carry.crs_seen |= crs;
    carry.lfs_seen |= lfs;
  }

  EndingCarry endings;
  std::uint64_t line_start;
  bool line_has_key;
  bool line_answered;
  AnsweredHours::QueuedLine* queue;
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
};

// Blocks that may hold a line of today, each marked for "ANSWER" too, under a plan
// without limits: where every line is of today, every block is.
template <bool kFastCount, class Kernel>
KORVA_INLINE Next SweepBlocksOfToday(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  TodayCarry today(sweep.carry, tally.Hours().Cursor());
  const AnsweredHours::QueuedLine* const last_roomy = tally.Hours().LastRoomyCursor();
  const std::uint64_t long_line = tally.LongLine();
  Next next = Next::kEnd;
  for (; sweep.bytes != sweep.end; sweep.Advance()) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    const bool in_long_line = sweep.position - today.line_start > long_line;
    if (bits.zero_or_end_of_file) {
      next = Next::kZeroOrEndOfFile;
      break;
    }
    if ((bits.maybe_key | std::uint64_t{today.line_has_key} | std::uint64_t{in_long_line}) == 0) {
      next = Next::kQuietBlock;
      break;
    }
    if ((bits.cr == 0 && in_long_line) || today.queue > last_roomy) {
      next = in_long_line && bits.cr == 0 ? Next::kLongLineBlock : Next::kFullQueue;
      break;
    }
    today.Take<kFastCount>(bits, kernel.Keys(sweep.bytes, bits.maybe_key),
                           kernel.Answers(sweep.bytes), sweep.position);
  }
  today.PutInto(sweep.carry, sweep.position);
  tally.Hours().PutCursor(today.queue);
  return next;
}

// Blocks that only go on with a long line, marked for "ANSWER" only while the line
// has none found: over a line of a gigabyte, that is once.
template <class Kernel>
KORVA_INLINE Next SweepLongLineBlocks(const Kernel& kernel, const LineTally& tally,
                                      SweepState& sweep) {
  for (; sweep.bytes != sweep.end; sweep.Advance()) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    if (bits.zero_or_end_of_file) {
      return Next::kZeroOrEndOfFile;
    }
    if (!tally.GoesOnWithLongLine(sweep.carry, bits.cr, sweep.position)) {
      return Next::kMarkedBlock;
    }
    const bool answers_marked = !LineTally::AnswerFound(sweep.carry);
    const std::uint64_t answer = answers_marked ? kernel.Answers(sweep.bytes) : 0;
    LineTally::TakeLongLineBlock(sweep.carry, bits.lf, kernel.Keys(sweep.bytes, bits.maybe_key),
                                 answer, answers_marked, sweep.position);
  }
  return Next::kEnd;
}

// Blocks that may hold a line of today, in the loop for the plan.
template <bool kFastCount, bool kNoLimits, class Kernel>
KORVA_INLINE Next SweepBlocksThatMayHoldToday(const Kernel& kernel, LineTally& tally,
                                              SweepState& sweep) {
  return kNoLimits ? SweepBlocksOfToday<kFastCount>(kernel, tally, sweep)
                   : SweepMarkedBlocks(kernel, tally, sweep);
}

// The sweep every kernel shares: the kernel's Classify marks a block, its Answers the
// ends of "ANSWER", and each block goes to the tally while its marks are still in
// registers, in the loop built for its kind. Between the loops, the line in progress
// is looked through for "ANSWER" where no marks were made, and answered lines queued
// have their hours read. Inlined into each kernel's own function, so that it is built
// for that kernel's instructions.
template <bool kFastCount, bool kNoLimits, class Kernel>
KORVA_INLINE SweptBlocks SweepWith(const Kernel& kernel, const char* bytes, std::size_t blocks,
                                   std::uint64_t position, LineTally& tally) {
  SweepState sweep{bytes, bytes + blocks * kBlockBytes, position, tally.TakeCarry()};
  Next next = Next::kQuietBlock;
  while (next < Next::kEnd) {
    if (next == Next::kQuietBlock) {
      next = SweepQuietBlocks<kFastCount, kNoLimits>(kernel, tally, sweep);
      continue;
    }
    tally.AnswersUpTo(sweep.carry, sweep.position);
    if (next == Next::kLongLineBlock) {
      next = SweepLongLineBlocks(kernel, tally, sweep);
      continue;
    }
    if (next == Next::kFullQueue) {
      tally.ReadQueuedHours();
    }
    next = SweepBlocksThatMayHoldToday<kFastCount, kNoLimits>(kernel, tally, sweep);
  }
  tally.PutCarry(sweep.carry);
  tally.ReadQueuedHours();
  // The block that holds the plan's last line was taken; one with a byte 0 or 26 not.
  const std::size_t taken = static_cast<std::size_t>(sweep.bytes - bytes) / kBlockBytes;
  return {next == Next::kLastLine ? taken + 1 : taken, next == Next::kZeroOrEndOfFile};
}

// The sweep for the plan the tally follows.
template <bool kFastCount, class Kernel>
KORVA_INLINE SweptBlocks SweepFor(const Kernel& kernel, const char* bytes, std::size_t blocks,
                                  std::uint64_t position, LineTally& tally) {
  return tally.Plan().HasNoLimits()
             ? SweepWith<kFastCount, true>(kernel, bytes, blocks, position, tally)
             : SweepWith<kFastCount, false>(kernel, bytes, blocks, position, tally);
}

}  // namespace block_sweep
}  // namespace korva
