#pragma once

// The sweep that every block kernel shares: how a kernel's marks of each block reach
// the line tally. Only the kernels' own files include this; each inlines it.

#include <cstddef>
#include <cstdint>

#include "calllog/block_kernels.h"
#include "calllog/line_tally.h"

namespace korva {
namespace block_sweep {

// What a kernel finds in one block before "ANSWER" is looked for.
struct BlockBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t key = 0;
  bool odd = false;  // a byte 0 or 26
};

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
  kOddByte,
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
// it cannot take to the sweep. kWhole: the plan takes every line and every line of
// today, as the one read's does; only passes 2 and 3 take lines one by one.

// Blocks that hold no line of today, each taken at once.
template <bool kFastCount, bool kWhole, class Kernel>
KORVA_INLINE Next SweepQuietBlocks(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  for (; sweep.bytes != sweep.end; sweep.Advance()) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    if (bits.odd) {
      return Next::kOddByte;
    }
    if (tally.MayHoldLineOfToday(sweep.carry, bits.key, sweep.position)) {
      return Next::kMarkedBlock;
    }
    const LineTally::Endings endings = LineTally::EndingsOf(sweep.carry, bits.cr, bits.lf);
    if (!tally.TakeQuietBlock<kFastCount, kWhole>(sweep.carry, endings, sweep.position)) {
      return Next::kLastLine;
    }
  }
  return Next::kEnd;
}

// Blocks that may hold a line of today, each marked for "ANSWER" too: where every
// line is of today, whether a block needs the marks changes from block to block, and
// a branch on it would be guessed wrong far more often than the marks cost.
template <bool kFastCount, bool kWhole, class Kernel>
KORVA_INLINE Next SweepMarkedBlocks(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  for (; sweep.bytes != sweep.end; sweep.Advance()) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    if (bits.odd) {
      return Next::kOddByte;
    }
    if (!tally.MayHoldLineOfToday(sweep.carry, bits.key, sweep.position)) {
      return Next::kQuietBlock;
    }
    if (tally.GoesOnWithLongLine(sweep.carry, bits.cr, sweep.position)) {
      return Next::kLongLineBlock;
    }
    if (tally.QueueNearlyFull()) {
      return Next::kFullQueue;
    }
    const std::uint64_t answer = kernel.Answers(sweep.bytes);
    const LineTally::Endings endings = LineTally::EndingsOf(sweep.carry, bits.cr, bits.lf);
    if (!tally.TakeMarkedBlock<kFastCount, kWhole>(sweep.carry, endings, bits.key, answer,
                                                   sweep.position)) {
      return Next::kLastLine;
    }
  }
  return Next::kEnd;
}

// Blocks that only go on with a long line, marked for "ANSWER" only while the line
// has none found: over a line of a gigabyte, that is once.
template <class Kernel>
KORVA_INLINE Next SweepLongLineBlocks(const Kernel& kernel, const LineTally& tally,
                                      SweepState& sweep) {
  for (; sweep.bytes != sweep.end; sweep.Advance()) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    if (bits.odd) {
      return Next::kOddByte;
    }
    if (!tally.GoesOnWithLongLine(sweep.carry, bits.cr, sweep.position)) {
      return Next::kMarkedBlock;
    }
    const bool answers_marked = !LineTally::AnswerFound(sweep.carry);
    const std::uint64_t answer = answers_marked ? kernel.Answers(sweep.bytes) : 0;
    LineTally::TakeLongLineBlock(sweep.carry, bits.lf, bits.key, answer, answers_marked,
                                 sweep.position);
  }
  return Next::kEnd;
}

// The sweep every kernel shares: the kernel's Classify marks a block, its Answers the
// ends of "ANSWER", and each block goes to the tally while its marks are still in
// registers, in the loop built for its kind. Between the loops, the line in progress
// is looked through for "ANSWER" where no marks were made, and answered lines queued
// have their hours read. Inlined into each kernel's own function, so that it is built
// for that kernel's instructions.
template <bool kFastCount, bool kWhole, class Kernel>
KORVA_INLINE SweptBlocks SweepWith(const Kernel& kernel, const char* bytes, std::size_t blocks,
                                   std::uint64_t position, LineTally& tally) {
  SweepState sweep{bytes, bytes + blocks * kBlockBytes, position, tally.TakeCarry()};
  Next next = Next::kQuietBlock;
  while (next < Next::kEnd) {
    if (next == Next::kQuietBlock) {
      next = SweepQuietBlocks<kFastCount, kWhole>(kernel, tally, sweep);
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
    next = SweepMarkedBlocks<kFastCount, kWhole>(kernel, tally, sweep);
  }
  tally.PutCarry(sweep.carry);
  tally.ReadQueuedHours();
  // The block that holds the plan's last line was taken; one with a byte 0 or 26 not.
  const std::size_t taken = static_cast<std::size_t>(sweep.bytes - bytes) / kBlockBytes;
  return {next == Next::kLastLine ? taken + 1 : taken, next == Next::kOddByte};
}

// The sweep for the plan the tally follows.
template <bool kFastCount, class Kernel>
KORVA_INLINE SweptBlocks SweepFor(const Kernel& kernel, const char* bytes, std::size_t blocks,
                                  std::uint64_t position, LineTally& tally) {
  return tally.TakesLinesOfTodayWhole()
             ? SweepWith<kFastCount, true>(kernel, bytes, blocks, position, tally)
             : SweepWith<kFastCount, false>(kernel, bytes, blocks, position, tally);
}

}  // namespace block_sweep
}  // namespace korva
