#pragma once

// The answered lines of today counted by their hour, and those whose hours are still
// to be read. Reading an hour where the line is met would hold up the sweep, whose
// next blocks wait on what it carries, until the line's bytes and then the table were
// fetched; read in a run of their own, the hours of many lines are fetched at once.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "calllog/block_bits.h"
#include "calllog/line_window.h"

namespace korva {

class AnsweredHours {
 public:
  // An answered line of today whose hour is still to be read: where it starts, and
  // its CR.
  struct QueuedLine {
    std::uint64_t start;
    std::uint64_t end;
  };

  // Where the next queued line goes. A sweep holds it while it runs, and puts it back.
  QueuedLine* Cursor() { return queued_.data() + queued_lines_; }
  void PutCursor(const QueuedLine* cursor) {
    queued_lines_ = static_cast<std::size_t>(cursor - queued_.data());
  }
  // A cursor past this may not have room for the lines of another block: the hours
  // queued are then to be read first.
  const QueuedLine* LastRoomyCursor() const { return queued_.data() + kQueuedLines - kBlockBytes; }

  void Count(int hour) { ++by_hour_[static_cast<std::size_t>(hour)]; }

  // Reads the hours of the queued lines, while their bytes are in `window`.
  void ReadQueued(const LineWindow& window) {
    for (std::size_t i = 0; i < queued_lines_; ++i) {
      Count(window.HourOfLineEndingAt(queued_[i].start, queued_[i].end));
    }
    queued_lines_ = 0;
  }

  // The counts of the hours 1 to 24.
  std::array<std::uint64_t, 24> ByHour() const {
    std::array<std::uint64_t, 24> hours{};
    std::copy(by_hour_.begin() + 1, by_hour_.end(), hours.begin());
    return hours;
  }

 private:
  static constexpr std::size_t kQueuedLines = 256;
  // Those of no hour (0) in the first place.
  std::array<std::uint64_t, 25> by_hour_{};
  std::array<QueuedLine, kQueuedLines> queued_;
  std::size_t queued_lines_ = 0;
};

// Queues the answered lines of today whose CRs are `ends`, in the block at `position`
// with the line endings `ending`, at `cursor`: each starts after the last ending byte
// before its CR, or, with none in the block, at `line_start`. Most blocks hold one
// such line at most: the first is queued without a branch (where there is none, the
// next line queued takes the place written), any others one by one.
KORVA_INLINE void QueueAnsweredLines(AnsweredHours::QueuedLine*& cursor, std::uint64_t ends,
                                     std::uint64_t ending, std::uint64_t line_start,
                                     std::uint64_t position) {
  const auto queue_lowest = [&](std::uint64_t some_ends) {
    const std::uint64_t end = static_cast<std::uint64_t>(__builtin_ctzll(some_ends | Bit(63)));
    const std::uint64_t ending_before = ending & (Bit(end) - 1);
    *cursor = {
        BranchlessChoice(ending_before != 0, PastHighestBit(ending_before, position), line_start),
        position + end};
  };
  queue_lowest(ends);
  cursor += ends != 0;
  for (ends &= ends - 1; ends != 0; ends &= ends - 1) {
    queue_lowest(ends);
    ++cursor;
  }
}

}  // namespace korva
