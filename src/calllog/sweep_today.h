#pragma once

// The sweep's loop over blocks that may hold a line of today under a plan without
// limits (the one read's), and over blocks that only go on with a long line.

#include <cassert>
#include <cstdint>

#include "calllog/answered_hours.h"
#include "calllog/line_endings.h"
#include "calllog/line_tally.h"
#include "calllog/sweep_state.h"

namespace korva {
namespace block_sweep {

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
  const AnsweredHours::QueuedBlock* const last_place = tally.Hours().LastPlace();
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
    if (bits.zero_or_end_of_file | quiet | only_long_line | (today.queue > last_place)) {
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

}  // namespace block_sweep
}  // namespace korva
