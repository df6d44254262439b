#pragma once

// The sweep that every block kernel shares: how a kernel's marks of each block reach
// the line tally. Only the kernels' own files include this; each inlines it.

#include <cassert>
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

// Each loop runs over blocks of one kind, with the carry in registers, and leaves what
// it cannot take to the sweep.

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

// What SweepBlocksOfToday carries from block to block, each part in a register.
struct TodayCarry {
  explicit TodayCarry(const LineTally::Carry& carry, AnsweredHours::QueuedBlock* cursor)
      : endings(carry.endings),
        line_start(carry.line_start),
        line_has_key(carry.line_has_key),
        line_answered(LineTally::AnswerFound(carry)),
        queue(cursor) {}

  // Every line of the block at `position`, its lines of today and, queued for their
  // hours, its answered lines of today, from the marks at once: a key or "ANSWER"
  // mark runs up to the line end after it by an addition.
  template <class Build>
  KORVA_INLINE void Take(const BlockBits& bits, std::uint64_t key, std::uint64_t answer,
                         std::uint64_t position) {
    if (Build::kNotesCrLf) {
      crs |= bits.cr;
      lfs |= bits.lf;
    }
    const Endings block = EndingsOf(endings, bits.cr, bits.lf);
    std::uint64_t of_today = 0;
    std::uint64_t answered = 0;
    line_has_key = MarksReachLineEnds(block.line_ends, key, line_has_key, of_today);
    line_answered = MarksReachLineEnds(block.line_ends, answer, line_answered, answered);
    lines += BitsSet<Build::kFastCount>(block.line_ends);
    lines_of_today += BitsSet<Build::kFastCount>(of_today);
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
  AnsweredHours::QueuedBlock* queue;
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
};

// Blocks that may hold a line of today, each marked for "ANSWER" too, under a plan
// without limits: where every line is of today, every block is.
template <class Build, class Kernel>
KORVA_INLINE Next SweepBlocksOfToday(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  TodayCarry today(sweep.carry, tally.Hours().Cursor());
  Here here(sweep);
  const AnsweredHours::QueuedBlock* const last_roomy = tally.Hours().LastRoomyCursor();
  const std::uint64_t long_line = tally.LongLine();
  Next next = Next::kEnd;
  for (; here.bytes != sweep.end; here.Advance()) {
    const BlockBits bits = kernel.Classify(here.bytes);
    // One branch on what sends the block elsewhere, since none of it usually does, and
    // which of it does changes from block to block (where every line is of today, a
    // block holds no CR now and then).
    const bool in_long_line = here.position - today.line_start > long_line;
    const bool quiet =
        (bits.maybe_key | std::uint64_t{today.line_has_key} | std::uint64_t{in_long_line}) == 0;
    const bool only_long_line = (bits.cr == 0) & in_long_line;
    if (bits.zero_or_end_of_file | quiet | only_long_line | (today.queue > last_roomy)) {
      next = bits.zero_or_end_of_file ? Next::kZeroOrEndOfFile
             : quiet                  ? Next::kQuietBlock
             : only_long_line         ? Next::kLongLineBlock
                                      : Next::kFullQueue;
      break;
    }
    today.Take<Build>(bits, kernel.Keys(here.bytes, bits.maybe_key), kernel.Answers(here.bytes),
                      here.position);
  }
  here.PutInto(sweep);
  today.PutInto(sweep.carry, sweep.position);
  tally.Hours().PutCursor(today.queue);
  return next;
}

// What SweepLongLineBlocks carries from block to block, each part in a register: a
// long line's blocks hold no CR, so only its LFs, whether it holds the key and where
// it holds "ANSWER" change.
struct LongLineCarry {
  explicit LongLineCarry(const LineTally::Carry& carry)
      : last_lf(carry.endings.last_lf),
        line_has_key(carry.line_has_key),
        last_answer_end(carry.last_answer_end),
        answers_sought_to(carry.answers_sought_to),
        answered(LineTally::AnswerFound(carry)) {}

  void PutInto(LineTally::Carry& carry) const {
    carry.endings.last_cr = 0;
    carry.endings.last_lf = last_lf;
    carry.lfs_seen |= lfs;
    carry.line_has_key = line_has_key;
    carry.last_answer_end = last_answer_end;
    carry.answers_sought_to = answers_sought_to;
  }

  std::uint64_t last_lf;
  bool line_has_key;
  std::uint64_t last_answer_end;
  std::uint64_t answers_sought_to;
  bool answered;
  std::uint64_t lfs = 0;
};

// Blocks that only go on with a long line, marked for the key only while the line has
// none, and for "ANSWER" only while it has none found: over a line of a gigabyte,
// that is once.
template <class Build, class Kernel>
KORVA_INLINE Next SweepLongLineBlocks(const Kernel& kernel, const LineTally& tally,
                                      SweepState& sweep) {
  assert(sweep.carry.endings.last_ending == 0);
  LongLineCarry line(sweep.carry);
  Here here(sweep);
  const std::uint64_t long_from = sweep.carry.line_start + tally.LongLine();
  Next next = Next::kEnd;
  for (; here.bytes != sweep.end; here.Advance()) {
    const BlockBits bits = kernel.Classify(here.bytes);
    if (bits.zero_or_end_of_file || bits.cr != 0 || here.position <= long_from) {
      next = bits.zero_or_end_of_file ? Next::kZeroOrEndOfFile : Next::kMarkedBlock;
      break;
    }
    if (Build::kNotesCrLf) {
      line.lfs |= bits.lf;
    }
    line.last_lf = bits.lf >> 63;
    if (!line.line_has_key) {
      line.line_has_key = kernel.Keys(here.bytes, bits.maybe_key) != 0;
    }
    if (!line.answered) {
      const std::uint64_t answer = kernel.Answers(here.bytes);
      line.answered = answer != 0;
      line.last_answer_end = BranchlessChoice(line.answered, PastHighestBit(answer, here.position),
                                              line.last_answer_end);
      line.answers_sought_to = here.position + kBlockBytes;
    }
  }
  line.PutInto(sweep.carry);
  here.PutInto(sweep);
  return next;
}

// Blocks that may hold a line of today, in the loop for the plan.
template <class Build, class Kernel>
KORVA_INLINE Next SweepBlocksThatMayHoldToday(const Kernel& kernel, LineTally& tally,
                                              SweepState& sweep) {
  return Build::kNoLimits ? SweepBlocksOfToday<Build>(kernel, tally, sweep)
                          : SweepMarkedBlocks<Build>(kernel, tally, sweep);
}

// The sweep every kernel shares: the kernel's Classify marks a block, its Answers the
// ends of "ANSWER", and each block goes to the tally while its marks are still in
// registers, in the loop built for its kind. Between the loops, the line in progress
// is looked through for "ANSWER" where no marks were made, and answered lines queued
// have their hours read. Inlined into each kernel's own function, so that it is built
// for that kernel's instructions.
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
