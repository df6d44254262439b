#pragma once

// The sweep that every block kernel shares: how a kernel's marks of each block reach
// the line tally, through the loop for each kind of block (sweep_quiet.h,
// sweep_today.h), each with what it carries in registers, leaving what it cannot take
// to the sweep. Only the kernels' own files include this; each inlines it.

#include <cstddef>
#include <cstdint>

#include "calllog/block_kernels.h"
#include "calllog/line_tally.h"
#include "calllog/sweep_quiet.h"
#include "calllog/sweep_state.h"
#include "calllog/sweep_today.h"

namespace korva {
namespace block_sweep {

// Blocks that may hold a line of today, in the loop for the plan.
template <class Build, class Kernel>
KORVA_INLINE Next SweepBlocksThatMayHoldToday(const Kernel& kernel, LineTally& tally,
                                              SweepState& sweep) {
  return Build::kNoLimits ? SweepBlocksOfToday<Build>(kernel, tally, sweep)
                          : SweepMarkedBlocks<Build>(kernel, tally, sweep);
}

// The sweep every kernel shares: the kernel's Classify makes a block's first marks,
// its Keys and Answers those of where the key and "ANSWER" end, and each block goes
// to the tally while its marks are still in registers, in the loop built for its
// kind. Between the loops, the line in progress is looked through for "ANSWER" where
// no marks were made, and answered lines queued have their hours read. Inlined into
// each kernel's own function, so that it is built for that kernel's instructions.
template <class Build, class Kernel>
KORVA_INLINE SweptBlocks SweepWith(const Kernel& kernel, const char* bytes, std::size_t blocks,
                                   std::uint64_t position, LineTally& tally) {
  SweepState sweep{bytes, bytes + blocks * kBlockBytes, position, tally.TakeCarry()};
  Next next = Next::kQuietBlock;
  while (next < Next::kEnd) {
    if (next == Next::kQuietBlock) {
      next = SweepQuietBlocks<Build>(kernel, tally, sweep);
      continue;
    }
    tally.AnswersUpTo(sweep.carry, sweep.position);
    if (next == Next::kLongLineBlock) {
      next = SweepLongLineBlocks<Build>(kernel, tally, sweep);
      continue;
    }
    if (next == Next::kFullQueue) {
      tally.ReadQueuedHours();
    }
    next = SweepBlocksThatMayHoldToday<Build>(kernel, tally, sweep);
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
  const bool notes_cr_lf = !tally.SawCrAndLf();
  if (tally.Plan().HasNoLimits()) {
    return notes_cr_lf ? SweepWith<SweepBuild<kFastCount, true, true>>(kernel, bytes, blocks,
                                                                       position, tally)
                       : SweepWith<SweepBuild<kFastCount, true, false>>(kernel, bytes, blocks,
                                                                        position, tally);
  }
  return notes_cr_lf ? SweepWith<SweepBuild<kFastCount, false, true>>(kernel, bytes, blocks,
                                                                      position, tally)
                     : SweepWith<SweepBuild<kFastCount, false, false>>(kernel, bytes, blocks,
                                                                       position, tally);
}

}  // namespace block_sweep
}  // namespace korva
