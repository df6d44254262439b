#include "calllog/line_tally.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace korva {

// What past_answer becomes once the line that starts at `line_start` is looked
// through up to `position`. (The carry's fields are handed over one by one, so that
// a sweep can keep the carry itself in registers.)
std::uint64_t LineTally::PastAnswerBefore(std::uint64_t answers_to, std::uint64_t line_start,
                                          std::uint64_t past_answer, std::uint64_t position) const {
  // An "ANSWER" that ends where the look begins starts a few bytes before it, but not
  // before the line; the window keeps the bytes before its first one for this.
  const std::uint64_t from = std::max(answers_to, line_start);
  const std::uint64_t word_start =
      std::max(from >= kAnswered.size() - 1 ? from - (kAnswered.size() - 1) : 0, line_start);
  const char* const first = Byte(word_start);
  const char* const last = Byte(position);
  const char* const found = std::search(first, last, kAnswered.begin(), kAnswered.end());
  return found != last ? word_start + static_cast<std::uint64_t>(found - first) + kAnswered.size()
                       : past_answer;
}

// The lines that end in a block one by one, for a block that holds a line of today or
// the plan's last line.
LineTally::Carry LineTally::TakeLinesOneByOne(Carry carry, Endings endings, std::uint64_t key,
                                              std::uint64_t answer, bool answers_marked,
                                              std::uint64_t position) {
  std::uint64_t line_ends = endings.line_ends;
  const std::uint64_t ending = endings.ending;
  for (; line_ends != 0; line_ends &= line_ends - 1) {
    const std::size_t end = LowestBit(line_ends);
    const std::uint64_t before = BitsBelow(end);
    if (carry.line_has_key || (key & before) != 0) {
      // The line starts after the last ending byte before its CR, in this block or
      // in one before.
      const std::uint64_t start =
          (ending & before) != 0 ? position + HighestBit(ending & before) + 1 : carry.line_start;
      CountLineOfToday(carry, carry.past_answer > start || (answer & before) != 0, start,
                       position + end);
    }
    if (--carry.lines_left == 0) {
      return carry;
    }
    key &= ~before;
    answer &= ~before;
    carry.line_has_key = false;
  }
  carry.line_has_key = carry.line_has_key || key != 0;
  carry.past_answer = Selected(answer != 0, PastHighestBit(answer, position), carry.past_answer);
  carry.answers_to = Selected(answers_marked, position + kBlockBytes, carry.answers_to);
  carry.line_start = Selected(ending != 0, PastHighestBit(ending, position), carry.line_start);
  return carry;
}

void LineTally::CountLineOfToday(Carry& carry, bool answered, std::uint64_t start,
                                 std::uint64_t end) {
  if (carry.lines_of_today >= plan_.most_lines_of_today) {
    return;
  }
  ++carry.lines_of_today;
  if (plan_.tally_answered && answered) {
    ++answered_by_hour_[static_cast<std::size_t>(Hour(start, end - start))];
  }
}

// A line that began in an earlier window has its first bytes in the head, up to this
// window's first byte, and the rest here.
int LineTally::Hour(std::uint64_t start, std::uint64_t length) const {
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, kHeadBytes));
  if (start >= window_position_) {
    return HourOfLineStart(Byte(start), wanted);
  }
  assert(head_start_ == start && start + head_size_ == std::min(window_position_, start + 8));
  char bytes[kHeadBytes];
  std::memcpy(bytes, head_, head_size_);
  if (wanted > head_size_) {
    std::memcpy(bytes + head_size_, window_, wanted - head_size_);
  }
  return HourOfLineStart(bytes, wanted);
}

void LineTally::ReadQueuedHours() {
  for (std::size_t i = 0; i < queued_lines_; ++i) {
    ++answered_by_hour_[static_cast<std::size_t>(
        HourOfLineEndingAt(queued_[i].start, queued_[i].end))];
  }
  queued_lines_ = 0;
}

void LineTally::DropBefore(std::uint64_t position) {
  AnswersUpTo(carry_, position);
  if (head_start_ != carry_.line_start) {
    head_start_ = carry_.line_start;
    head_size_ = 0;
  }
  const std::uint64_t from = head_start_ + head_size_;
  if (head_size_ < kHeadBytes && from < position) {
    assert(from >= window_position_);
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kHeadBytes - head_size_, position - from));
    std::memcpy(head_ + head_size_, Byte(from), count);
    head_size_ += count;
  }
}

void LineTally::EndInput(std::uint64_t position) {
  if (InLine(position) && !TookLastLine()) {
    if (carry_.line_has_key) {
      AnswersUpTo(carry_, position);
      CountLineOfToday(carry_, AnswerFound(carry_), carry_.line_start, position);
    }
    --carry_.lines_left;
  }
}

}  // namespace korva
