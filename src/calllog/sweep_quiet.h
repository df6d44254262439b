#pragma once

// The sweep's loops over blocks that hold no line of today, and over those that may
// under a plan with limits.

#include <cstdint>

#include "calllog/line_endings.h"
#include "calllog/line_tally.h"
#include "calllog/sweep_state.h"

namespace korva {
namespace block_sweep {

// What SweepQuietBlocks carries from block to block, each part in a register. Where
// the line in progress starts is worked out only when the loop stops: until then it
// keeps the endings of the last block that had any, and that block's place (a word of
// no endings one place before the start stands for a start carried in).
struct QuietCarry {
  explicit QuietCarry(const LineTally::Carry& carry)
      : endings(carry.endings),
        last_endings(0),
        last_endings_at(carry.line_start - 1),
        lines_left(carry.lines_left) {}

  std::uint64_t LineStart() const { return PastHighestBit(last_endings, last_endings_at); }

  // Whether the line in progress has gone on for more than `long_line` bytes before
  // the block at `position`; told up to a block late, which only moves the block where
  // it is first taken as long.
  bool InLongLine(std::uint64_t position, std::uint64_t long_line) const {
    return position - last_endings_at > long_line + kBlockBytes;
  }

  void TakeEndings(const Endings& block, std::uint64_t position) {
    const bool any = block.ending != 0;
    last_endings = BranchlessChoice(any, block.ending, last_endings);
    last_endings_at = BranchlessChoice(any, position, last_endings_at);
  }

  // The endings of a block, its CRs and LFs noted where they still are.
  template <bool kNotesCrLf>
  KORVA_INLINE Endings EndingsOf(const BlockBits& bits) {
    if (kNotesCrLf) {
      crs |= bits.cr;
      lfs |= bits.lf;
    }
    return korva::EndingsOf(endings, bits.cr, bits.lf);
  }

  void PutInto(LineTally::Carry& carry) const {
    carry.endings = endings;
    carry.line_start = LineStart();
    carry.lines_left = lines_left;
    carry.crs_seen |= crs;
    carry.lfs_seen |= lfs;
  }

  EndingCarry endings;
  std::uint64_t last_endings;
  std::uint64_t last_endings_at;
  std::uint64_t lines_left;
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
};

// Blocks that hold no line of today, each taken at once, without a branch that
// depends on where their lines end; under a plan with limits, the block that holds
// its last line is taken line by line.
template <class Build, class Kernel>
KORVA_INLINE Next SweepQuietBlocks(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  // The line in progress holds the key through every block it takes, or none of them.
  if (sweep.carry.line_has_key) {
    return Next::kMarkedBlock;
  }
  QuietCarry quiet(sweep.carry);
  Here here(sweep);
  const std::uint64_t long_line = tally.LongLine();
  Next next = Next::kEnd;
  for (; here.bytes != sweep.end; here.Advance()) {
    const BlockBits bits = kernel.Classify(here.bytes);
    const bool in_long_line = quiet.InLongLine(here.position, long_line);
    if ((bits.maybe_key | std::uint64_t{in_long_line} | std::uint64_t{bits.zero_or_end_of_file}) !=
        0) {
      next = bits.zero_or_end_of_file ? Next::kZeroOrEndOfFile : Next::kMarkedBlock;
      break;
    }
    const Endings endings = quiet.EndingsOf<Build::kNotesCrLf>(bits);
    const std::uint64_t lines = BitsSet<Build::kFastCount>(endings.line_ends);
    if (!Build::kNoLimits && lines >= quiet.lines_left) {
      quiet.PutInto(sweep.carry);
      here.PutInto(sweep);
      tally.TakeLastLines(sweep.carry, endings, here.position);
      return Next::kLastLine;
    }
    quiet.lines_left -= lines;
    quiet.TakeEndings(endings, here.position);
  }
  quiet.PutInto(sweep.carry);
  here.PutInto(sweep);
  return next;
}

// Blocks that may hold a line of today, each marked for "ANSWER" too, under a plan
// with limits, whose lines are taken one by one.
template <class Build, class Kernel>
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
    if (Build::kNotesCrLf) {
      sweep.carry.crs_seen |= bits.cr;
      sweep.carry.lfs_seen |= bits.lf;
    }
    const Endings endings = EndingsOf(sweep.carry.endings, bits.cr, bits.lf);
    if (!tally.TakeMarkedBlock(sweep.carry, endings, key, answer, sweep.position)) {
      return Next::kLastLine;
    }
  }
  return Next::kEnd;
}

}  // namespace block_sweep
}  // namespace korva
