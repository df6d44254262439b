#pragma once

// The line rule followed block by block from the marks of byte_blocks.h, and what a
// pass counts of the lines: a log of any shape (lines of any length, no CR at all,
// every line of today) is judged 64 bytes at a time.
//
// The rule, said in marks: CRs and LFs that stand side by side, alternating, form a
// run; a run that begins with a CR is line endings only (each CR ends a line, each LF
// belongs to the CR before it), and a run that begins with an LF is part of the line
// (its LF is one of the line's own, and a CR right after such an LF stays in the
// line). So every byte of a run is judged by the first byte of its run, which an
// addition carries along the run as far as it goes, across blocks too.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "calllog/block_bits.h"
#include "calllog/log_format.h"
#include "text/text.h"

namespace korva {

// What one pass does with the lines it reads.
struct PassPlan {
  // Lines taken at most; the pass stops reading after the last of them.
  std::uint64_t line_limit = UINT64_MAX;
  // Lines holding the key are lines of today.
  Text key;
  // Lines of today taken into account, at most; later ones are left out.
  std::uint64_t most_lines_of_today = UINT64_MAX;
  // Whether the answered lines among those of today are tallied by their hour.
  bool tally_answered = false;
};

// How a pass ended: what tells whether a later open finds the log it read.
enum class PassEnd {
  kLastLine,       // the plan's last line was taken
  kEndOfFileByte,  // a byte 26 ended the input
  kAtLineStart,    // the physical end, right after a line's ending
  kInLine,         // the physical end, in a line that a longer log would go on with
};

struct PassCounts {
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::array<std::uint64_t, 24> answered_by_hour{};
  // How far into the log the pass read (ByteSource::BytesPassed): bytes 0, holes and
  // bytes after a byte 26 included.
  std::uint64_t bytes_passed = 0;
  PassEnd end = PassEnd::kAtLineStart;
};

class LineTally {
 public:
  // What the tally carries from one block to the next. A sweep over blocks holds it
  // in registers, and puts it back before anything else asks the tally.
  struct Carry {
    // The marks of the byte before the block: a CR, an LF, a line ending's.
    std::uint64_t last_cr = 0;
    std::uint64_t last_lf = 0;
    std::uint64_t last_ending = 0;
    // The line in progress: where it starts, and whether its bytes so far hold the key.
    std::uint64_t line_start = 0;
    bool line_has_key = false;
    // One past the last "ANSWER" met: the line in progress holds one when this lies
    // past its start. Every "ANSWER" of the line that ends before answers_to has
    // been looked for.
    std::uint64_t past_answer = 0;
    std::uint64_t answers_to = 0;
    // Lines the plan may still take, and the lines of today counted.
    std::uint64_t lines_left = 0;
    std::uint64_t lines_of_today = 0;
  };

  // Lines of more than `long_line` bytes so far are long lines.
  LineTally(const PassPlan& plan, std::uint64_t long_line)
      : plan_(plan),
        long_line_(long_line),
        takes_lines_of_today_whole_(plan.line_limit == UINT64_MAX &&
                                    plan.most_lines_of_today == UINT64_MAX && plan.tally_answered) {
    carry_.lines_left = plan.line_limit;
  }

  // The visible bytes from the log's visible byte `position` on lie at `bytes`, until
  // the next call; before it, DropBefore must have been given the position from which
  // they are kept.
  void SetWindow(const char* bytes, std::uint64_t position) {
    window_ = bytes;
    window_position_ = position;
  }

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
  static bool AnswerFound(const Carry& carry) { return carry.past_answer > carry.line_start; }

  // Whether the block at `position`, with the CRs `cr`, only goes on with a line so
  // long that no line ending stands within a few thousand bytes before it.
  bool GoesOnWithLongLine(const Carry& carry, std::uint64_t cr, std::uint64_t position) const {
    return cr == 0 && position - carry.line_start > long_line_;
  }

  // Takes such a block: its LFs are all the line's own, and its key marks and, where
  // marked, its "ANSWER" marks only tell what the line holds.
  static void TakeLongLineBlock(Carry& carry, std::uint64_t lf, std::uint64_t key,
                                std::uint64_t answer, bool answers_marked, std::uint64_t position) {
    assert(carry.last_ending == 0);
    carry.last_cr = 0;
    carry.last_lf = lf >> 63;
    carry.line_has_key = carry.line_has_key || key != 0;
    carry.past_answer = Selected(answer != 0, PastHighestBit(answer, position), carry.past_answer);
    carry.answers_to = Selected(answers_marked, position + kBlockBytes, carry.answers_to);
  }

  // Looks through the line in progress for "ANSWER" up to the visible byte
  // `position`, where it was neither marked nor looked through for it; before a
  // block at `position` is marked for it.
  void AnswersUpTo(Carry& carry, std::uint64_t position) const {
    if (!AnswerFound(carry) && std::max(carry.answers_to, carry.line_start) < position) {
      carry.past_answer =
          PastAnswerBefore(carry.answers_to, carry.line_start, carry.past_answer, position);
    }
    carry.answers_to = position;
  }

  // Where the lines of a block end, by the line rule: the bytes of line endings (a CR
  // that ends a line, and an LF that belongs to it), and the CRs among them.
  struct Endings {
    std::uint64_t ending;
    std::uint64_t line_ends;
  };
  // The endings of the block whose CRs and LFs are given; the carry takes them on.
  static Endings EndingsOf(Carry& carry, std::uint64_t cr, std::uint64_t lf);

  // The blocks from the visible byte `position` on, which lie in the window, each
  // with its endings; a last, partial block marks nothing beyond the log's end. Each
  // gives false when the plan's last line ended in its block. kFastCount: the caller
  // is built for a machine that counts bits in one instruction; kWhole: the plan
  // takes every line and every line of today (TakesLinesOfTodayWhole).
  // - A block that MayHoldLineOfToday says holds none: its lines are counted at once.
  template <bool kFastCount, bool kWhole>
  bool TakeQuietBlock(Carry& carry, const Endings& endings, std::uint64_t position);
  // - Any block, with the last bytes of the key and of "ANSWER", once AnswersUpTo
  //   has looked through what lies before it.
  template <bool kFastCount, bool kWhole>
  bool TakeMarkedBlock(Carry& carry, const Endings& endings, std::uint64_t key,
                       std::uint64_t answer, std::uint64_t position);

  // Whether the plan takes every line and every line of today, so that the lines of
  // today of a block can be counted from its marks at once.
  bool TakesLinesOfTodayWhole() const { return takes_lines_of_today_whole_; }

  // Whether the queue of answered lines may not hold those of another block: its
  // hours are then to be read first.
  bool QueueNearlyFull() const { return queued_lines_ > kQueuedLines - kBlockBytes; }

  // Reads the hours of the answered lines of today that blocks queued, while their
  // bytes are in the window: a sweep does before it ends.
  void ReadQueuedHours();

  // The window's bytes before `position` are about to be dropped: keeps what the line
  // in progress still needs of them (its first bytes for the hour, and whether they
  // hold "ANSWER").
  void DropBefore(std::uint64_t position);

  // The input ends at visible byte `position`: the line in progress, if any, ends.
  void EndInput(std::uint64_t position);

  // Whether a line has begun and not ended by visible byte `position`.
  bool InLine(std::uint64_t position) const { return carry_.line_start < position; }
  bool TookLastLine() const { return carry_.lines_left == 0; }
  PassCounts Counts() const {
    PassCounts counts;
    counts.lines = plan_.line_limit - carry_.lines_left;
    counts.lines_of_today = carry_.lines_of_today;
    std::copy(answered_by_hour_.begin() + 1, answered_by_hour_.end(),
              counts.answered_by_hour.begin());
    return counts;
  }

 private:
  std::uint64_t PastAnswerBefore(std::uint64_t answers_to, std::uint64_t line_start,
                                 std::uint64_t past_answer, std::uint64_t position) const;
  template <bool kFastCount>
  void TakeLinesOfToday(Carry& carry, const Endings& endings, std::uint64_t key,
                        std::uint64_t answer, std::uint64_t position);
  // Taken by value and given back, so that a sweep can keep its carry in registers.
  Carry TakeLinesOneByOne(Carry carry, Endings endings, std::uint64_t key, std::uint64_t answer,
                          bool answers_marked, std::uint64_t position);
  void CountLineOfToday(Carry& carry, bool answered, std::uint64_t start, std::uint64_t end);
  void QueueAnsweredLine(std::uint64_t ends, std::uint64_t ending, std::uint64_t line_start,
                         std::uint64_t position);
  // Where the visible byte `position` lies: in the window, or among the few bytes
  // before it that the window keeps.
  const char* Byte(std::uint64_t position) const {
    assert(position + kLookBack >= window_position_);
    return position >= window_position_ ? window_ + (position - window_position_)
                                        : window_ - (window_position_ - position);
  }
  // The hour of the line from `start` to the line end `end`, a CR in the window; 0
  // for none. A line that starts in the window, as all but a few do, has its hour
  // field read without a branch: for a line too short to hold it, bytes before the
  // CR are read in its place and their hour dropped.
  int HourOfLineEndingAt(std::uint64_t start, std::uint64_t end) const {
    if (start < window_position_) {
      return Hour(start, end - start);
    }
    constexpr std::uint64_t kFieldEnd = kHeadBytes - 1;
    const bool holds_field = end - start >= kFieldEnd;
    const auto* const line =
        reinterpret_cast<const unsigned char*>(Byte(Selected(holds_field, start, end - kFieldEnd)));
    return static_cast<int>(Selected(holds_field, HourOfField(line[6], line[7]), 0));
  }
  // The hour of the line of `length` bytes from `start`, 0 for none.
  int Hour(std::uint64_t start, std::uint64_t length) const;

  const PassPlan& plan_;
  const std::uint64_t long_line_;
  // Whether the plan takes every line and every line of today, so that the lines of
  // today of a block can be counted from its marks at once.
  const bool takes_lines_of_today_whole_;
  // The answered lines of today by hour; those of no hour (0) in the first place.
  std::array<std::uint64_t, 25> answered_by_hour_{};
  // The answered lines of today whose hours are still to be read: where each starts,
  // and its CR. Reading an hour where the line is met would hold up the sweep, whose
  // next blocks wait on the carry, until the line's bytes and then the table were
  // fetched; read in a run of their own, the hours of many lines are fetched at once.
  struct QueuedLine {
    std::uint64_t start;
    std::uint64_t end;
  };
  static constexpr std::size_t kQueuedLines = 256;
  std::array<QueuedLine, kQueuedLines> queued_;
  std::size_t queued_lines_ = 0;
  Carry carry_;

  const char* window_ = nullptr;
  std::uint64_t window_position_ = 0;
  // The first bytes of the line that starts at head_start_, as far as they lay in
  // windows before this one.
  std::uint64_t head_start_ = 0;
  std::size_t head_size_ = 0;
  char head_[kHeadBytes] = {};
};

inline LineTally::Endings LineTally::EndingsOf(Carry& carry, std::uint64_t cr, std::uint64_t lf) {
  // A CR or LF that follows the other kind goes on with its run; any other begins
  // one. The runs that begin with a CR are carried along by adding: a bit added at
  // the foot of a run of ones turns them all over, up to the first zero past them.
  const std::uint64_t goes_on = (cr & (lf << 1 | carry.last_lf)) | (lf & (cr << 1 | carry.last_cr));
  const std::uint64_t begins_with_cr = cr & ~goes_on;
  const std::uint64_t carried = goes_on + (begins_with_cr << 1) + carry.last_ending;
  const std::uint64_t ending = ((carried ^ goes_on) & goes_on) | begins_with_cr;
  carry.last_cr = cr >> 63;
  carry.last_lf = lf >> 63;
  carry.last_ending = ending >> 63;
  return {ending, cr & ending};
}

// Most blocks of a log hold no byte of a line of today: they are taken whole, without
// a branch that depends on where their lines end.
template <bool kFastCount, bool kWhole>
inline bool LineTally::TakeQuietBlock(Carry& carry, const Endings& endings,
                                      std::uint64_t position) {
  const std::uint64_t lines = BitsSet<kFastCount>(endings.line_ends);
  if (!kWhole && lines >= carry.lines_left) {
    carry = TakeLinesOneByOne(carry, endings, 0, 0, false, position);
    return carry.lines_left != 0;
  }
  carry.lines_left -= lines;
  carry.line_start =
      Selected(endings.ending != 0, PastHighestBit(endings.ending, position), carry.line_start);
  return true;
}

template <bool kFastCount, bool kWhole>
inline bool LineTally::TakeMarkedBlock(Carry& carry, const Endings& endings, std::uint64_t key,
                                       std::uint64_t answer, std::uint64_t position) {
  if (kWhole) {
    TakeLinesOfToday<kFastCount>(carry, endings, key, answer, position);
    return true;
  }
  carry = TakeLinesOneByOne(carry, endings, key, answer, true, position);
  return carry.lines_left != 0;
}

// Adds `marks` and `carried_in` to the bits of a block that are not line ends: each
// mark, and a mark carried in from the line that began in a block before, runs up
// through them to the next line end and sets it. Gives whether one ran out of the
// block, on into the line in progress.
inline bool RunsToLineEnds(std::uint64_t not_line_ends, std::uint64_t marks, bool carried_in,
                           std::uint64_t& line_ends_reached) {
  std::uint64_t sum = 0;
  const bool out_of_marks = __builtin_add_overflow(not_line_ends, marks, &sum);
  const bool out_of_carry = __builtin_add_overflow(sum, std::uint64_t{carried_in}, &sum);
  line_ends_reached = sum & ~not_line_ends;
  return out_of_marks || out_of_carry;
}

// The lines of a block whose "ANSWER" marks are there, where every line and line of
// today counts: which of them are of today, and which of those answered, from the
// marks at once. Only the answered lines of today are looked at one by one, for
// their hour.
template <bool kFastCount>
inline void LineTally::TakeLinesOfToday(Carry& carry, const Endings& endings, std::uint64_t key,
                                        std::uint64_t answer, std::uint64_t position) {
  const std::uint64_t line_ends = endings.line_ends;
  const std::uint64_t ending = endings.ending;
  std::uint64_t of_today = 0;
  std::uint64_t answered = 0;
  carry.line_has_key = RunsToLineEnds(~line_ends, key, carry.line_has_key, of_today);
  const bool line_answered = RunsToLineEnds(~line_ends, answer, AnswerFound(carry), answered);
  carry.lines_left -= BitsSet<kFastCount>(line_ends);
  carry.lines_of_today += BitsSet<kFastCount>(of_today);
  // Most blocks hold one such line at most: the first is queued without a branch,
  // any others one by one.
  std::uint64_t ends = of_today & answered;
  QueueAnsweredLine(ends, ending, carry.line_start, position);
  for (ends &= ends - 1; ends != 0; ends &= ends - 1) {
    QueueAnsweredLine(ends, ending, carry.line_start, position);
  }
  // Any place past the start of the line in progress tells that it holds "ANSWER".
  carry.past_answer = Selected(line_answered, position + kBlockBytes, carry.past_answer);
  carry.answers_to = position + kBlockBytes;
  carry.line_start = Selected(ending != 0, PastHighestBit(ending, position), carry.line_start);
}

// Queues the answered line of today whose CR is the lowest of `ends`, in the block at
// `position` with the line endings `ending`: it starts after the last ending byte
// before that CR, or, with none in the block, where the line in progress started.
// Where `ends` has none, the next line queued takes the place written.
inline void LineTally::QueueAnsweredLine(std::uint64_t ends, std::uint64_t ending,
                                         std::uint64_t line_start, std::uint64_t position) {
  const std::uint64_t end = static_cast<std::uint64_t>(__builtin_ctzll(ends | Bit(63)));
  const std::uint64_t ending_before = ending & (Bit(end) - 1);
  queued_[queued_lines_] = {
      Selected(ending_before != 0, PastHighestBit(ending_before, position), line_start),
      position + end};
  queued_lines_ += ends != 0;
}

}  // namespace korva
