#include "calllog/line_tally.h"

#include <algorithm>

namespace korva {

// What last_answer_end becomes once the line that starts at `line_start` is looked
// through up to `position`. (The carry's fields are handed over one by one, so that
// a sweep can keep the carry itself in registers.)
std::uint64_t LineTally::AnswerEndBefore(std::uint64_t answers_sought_to, std::uint64_t line_start,
                                         std::uint64_t last_answer_end,
                                         std::uint64_t position) const {
  // An "ANSWER" that ends where the look begins starts a few bytes before it, but not
  // before the line; the window keeps the bytes before its first one for this.
  const std::uint64_t from = std::max(answers_sought_to, line_start);
  const std::uint64_t word_start =
      std::max(from >= kAnswered.size() - 1 ? from - (kAnswered.size() - 1) : 0, line_start);
  const char* const first = window_.Byte(word_start);
  const char* const last = window_.Byte(position);
  const char* const found = std::search(first, last, kAnswered.begin(), kAnswered.end());
  return found != last ? word_start + static_cast<std::uint64_t>(found - first) + kAnswered.size()
                       : last_answer_end;
}

// The lines that end in a block one by one, for a block that holds a line of today or
// the plan's last line.
LineTally::Carry LineTally::TakeLinesOneByOne(Carry carry, Endings endings, std::uint64_t key,
                                              std::uint64_t answer, bool answers_marked,
                                              std::uint64_t position) {
  const std::uint64_t ending = endings.ending;
  for (std::uint64_t line_ends = endings.line_ends; line_ends != 0; line_ends &= line_ends - 1) {
    const std::size_t end = LowestBit(line_ends);
    const std::uint64_t before = BitsBelow(end);
    if (carry.line_has_key || (key & before) != 0) {
      // The line starts after the last ending byte before its CR, in this block or
      // in one before.
      const std::uint64_t start =
          (ending & before) != 0 ? position + HighestBit(ending & before) + 1 : carry.line_start;
      CountLineOfToday(carry, carry.last_answer_end > start || (answer & before) != 0, start,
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
  carry.last_answer_end =
      BranchlessChoice(answer != 0, PastHighestBit(answer, position), carry.last_answer_end);
  carry.answers_sought_to =
      BranchlessChoice(answers_marked, position + kBlockBytes, carry.answers_sought_to);
  carry.line_start =
      BranchlessChoice(ending != 0, PastHighestBit(ending, position), carry.line_start);
  return carry;
}

void LineTally::CountLineOfToday(Carry& carry, bool answered, std::uint64_t start,
                                 std::uint64_t end) {
  if (carry.lines_of_today >= plan_.most_lines_of_today) {
    return;
  }
  ++carry.lines_of_today;
  if (plan_.tally_answered && answered) {
    hours_.Count(window_.Hour(start, end - start));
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

PassCounts LineTally::Counts() const {
  PassCounts counts;
  counts.lines = plan_.line_limit - carry_.lines_left;
  counts.lines_of_today = carry_.lines_of_today;
  counts.answered_by_hour = hours_.ByHour();
  counts.held_cr = carry_.crs_seen != 0;
  counts.held_lf = carry_.lfs_seen != 0;
  return counts;
}

}  // namespace korva
