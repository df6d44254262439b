#pragma once

// The line rule followed block by block from the marks that the block kernels make
// (block_kernels.h), and what a pass counts of the lines: a log of any shape (lines
// of any length, no CR at all, every line of today) is judged 64 bytes at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "calllog/answered_hours.h"
#include "calllog/block_bits.h"
#include "calllog/line_endings.h"
#include "calllog/line_window.h"
#include "calllog/pass_plan.h"

namespace korva {

class LineTally {
 public:
  // What the tally carries from one block to the next. A sweep over blocks holds it
  // in registers, and puts it back before anything else asks the tally.
  struct Carry {
    EndingCarry endings;
    // The line in progress: where it starts, and whether its bytes so far hold the key.
    std::uint64_t line_start = 0;
    bool line_has_key = false;
    // One past the last "ANSWER" met: the line in progress holds one when this lies
    // past its start. Every "ANSWER" of the line that ends before answers_sought_to
    // has been looked for.
    std::uint64_t last_answer_end = 0;
    std::uint64_t answers_sought_to = 0;
    // Lines the plan may still take, and the lines of today counted.
    std::uint64_t lines_left = 0;
    std::uint64_t lines_of_today = 0;
    // The CRs and LFs of the blocks taken, ORed together until both have been seen.
    std::uint64_t crs_seen = 0;
    std::uint64_t lfs_seen = 0;
  };

  // Lines of more than `long_line` bytes so far are long lines.
  LineTally(const PassPlan& plan, std::uint64_t long_line) : plan_(plan), long_line_(long_line) {
    carry_.lines_left = plan.line_limit;
  }

  const PassPlan& Plan() const { return plan_; }
  std::uint64_t LongLine() const { return long_line_; }
  LineWindow& Window() { return window_; }
  AnsweredHours& Hours() { return hours_; }

  Carry TakeCarry() const { return carry_; }
  void PutCarry(const Carry& carry) { carry_ = carry; }

  // Whether the block at `position`, with the key marks `key`, may hold a line of
  // today: it holds the key, or goes on with a line that does, or with a line so long
  // that looking through it later for "ANSWER" would read it twice. Where lines of
  // today are few, most blocks hold none, and are never marked for "ANSWER". (The
  // tests are joined in one word, so that no branch is made on each: which of them
  // holds changes from block to block; only their answer, which rarely does, is
  // branched on.)
  bool MayHoldLineOfToday(const Carry& carry, std::uint64_t key, std::uint64_t position) const {
    const std::uint64_t long_line = position - carry.line_start > long_line_;
    return (key | long_line | std::uint64_t{carry.line_has_key}) != 0;
  }

  // Whether the line in progress is known to hold "ANSWER".
  static bool AnswerFound(const Carry& carry) { return carry.last_answer_end > carry.line_start; }

  // Whether the block at `position`, with the CRs `cr`, only goes on with a line so
  // long that no line ending stands within a few thousand bytes before it.
  bool GoesOnWithLongLine(const Carry& carry, std::uint64_t cr, std::uint64_t position) const {
    return cr == 0 && position - carry.line_start > long_line_;
  }

  // Looks through the line in progress for "ANSWER" up to the visible byte
  // `position`, where it was neither marked nor looked through for it; before a
  // block at `position` is marked for it.
  void AnswersUpTo(Carry& carry, std::uint64_t position) const {
    if (!AnswerFound(carry) && std::max(carry.answers_sought_to, carry.line_start) < position) {
      carry.last_answer_end = AnswerEndBefore(carry.answers_sought_to, carry.line_start,
                                              carry.last_answer_end, position);
    }
    carry.answers_sought_to = position;
  }

  // The blocks from the visible byte `position` on, which lie in the window, each
  // with its endings; a last, partial block marks nothing beyond the log's end.
  // - A block that holds the plan's last line, and no line of today.
  void TakeLastLines(Carry& carry, const Endings& endings, std::uint64_t position) {
    carry = TakeLinesOneByOne(carry, endings, 0, 0, false, position);
  }
  // - Under a plan with limits, any block, with the last bytes of the key and of
  //   "ANSWER", once AnswersUpTo has looked through what lies before it; false when
  //   the plan's last line ended in it.
  bool TakeMarkedBlock(Carry& carry, const Endings& endings, std::uint64_t key,
                       std::uint64_t answer, std::uint64_t position) {
    carry = TakeLinesOneByOne(carry, endings, key, answer, true, position);
    return carry.lines_left != 0;
  }

  // Reads the hours of the answered lines of today that blocks queued, while their
  // bytes are in the window: a sweep does before it ends.
  void ReadQueuedHours() { hours_.ReadQueued(window_); }

  // The window's bytes before `position` are about to be dropped: keeps what the line
  // in progress still needs of them (its first bytes for the hour, and whether they
  // hold "ANSWER").
  void DropBefore(std::uint64_t position) {
    AnswersUpTo(carry_, position);
    window_.KeepHead(carry_.line_start, position);
  }

  // The input ends at visible byte `position`: the line in progress, if any, ends.
  void EndInput(std::uint64_t position);

  // Whether a line has begun and not ended by visible byte `position`.
  bool InLine(std::uint64_t position) const { return carry_.line_start < position; }
  bool TookLastLine() const { return carry_.lines_left == 0; }
  bool SawCrAndLf() const { return carry_.crs_seen != 0 && carry_.lfs_seen != 0; }
  PassCounts Counts() const;

 private:
  std::uint64_t AnswerEndBefore(std::uint64_t answers_sought_to, std::uint64_t line_start,
                                std::uint64_t last_answer_end, std::uint64_t position) const;
  // Taken by value and given back, so that a sweep can keep its carry in registers.
  Carry TakeLinesOneByOne(Carry carry, Endings endings, std::uint64_t key, std::uint64_t answer,
                          bool answers_marked, std::uint64_t position);
  void CountLineOfToday(Carry& carry, bool answered, std::uint64_t start, std::uint64_t end);

  const PassPlan& plan_;
  const std::uint64_t long_line_;
  Carry carry_;
  LineWindow window_;
  AnsweredHours hours_;
};

}  // namespace korva
