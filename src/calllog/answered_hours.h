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
  // A block whose answered lines of today still have their hours to be read, as its
  // marks tell them: their CRs, the block's line endings and place, and where the
  // line in progress started before it.
  struct QueuedBlock {
    std::uint64_t ends;
    std::uint64_t ending;
    std::uint64_t line_start;
    std::uint64_t position;
  };

  // Where the next queued block goes. A sweep holds it while it runs, and puts it back.
  QueuedBlock* Cursor() { return queued_.data() + queued_blocks_; }
  void PutCursor(const QueuedBlock* cursor) {
    queued_blocks_ = static_cast<std::size_t>(cursor - queued_.data());
  }
  // The last place a block can be queued at: past it, the hours queued are to be read
  // first.
  const QueuedBlock* LastPlace() const { return queued_.data() + kQueuedBlocks - 1; }

  void Count(int hour) { ++by_hour_[static_cast<std::size_t>(hour)]; }

  // Reads the hours of the queued blocks' lines, while their bytes are in `window`:
  // each line starts after the last ending byte before its CR, or, with none in its
  // block, where the line in progress started.
  void ReadQueued(const LineWindow& window) {
    for (std::size_t i = 0; i < queued_blocks_; ++i) {
      const QueuedBlock& block = queued_[i];
      for (std::uint64_t ends = block.ends; ends != 0; ends &= ends - 1) {
        const std::uint64_t end = LowestBit(ends);
        const std::uint64_t ending_before = block.ending & BitsBelow(end);
        const std::uint64_t start = BranchlessChoice(
            ending_before != 0, PastHighestBit(ending_before, block.position), block.line_start);
        Count(window.HourOfLineEndingAt(start, block.position + end));
      }
    }
    queued_blocks_ = 0;
  }

  // The counts of the hours 1 to 24.
  std::array<std::uint64_t, 24> ByHour() const {
    std::array<std::uint64_t, 24> hours{};
    std::copy(by_hour_.begin() + 1, by_hour_.end(), hours.begin());
    return hours;
  }

 private:
  static constexpr std::size_t kQueuedBlocks = 256;
  // Those of no hour (0) in the first place.
  std::array<std::uint64_t, 25> by_hour_{};
  std::array<QueuedBlock, kQueuedBlocks> queued_;
  std::size_t queued_blocks_ = 0;
};

// Queues the block at `position`, with the line endings `ending`, where the line in
// progress started at `line_start`, for the hours of the answered lines of today
// whose CRs are `ends`: without a branch, the next block taking the place written
// where it has none.
KORVA_INLINE void QueueAnsweredLines(AnsweredHours::QueuedBlock*& cursor, std::uint64_t ends,
                                     std::uint64_t ending, std::uint64_t line_start,
                                     std::uint64_t position) {
  *cursor = {ends, ending, line_start, position};
  cursor += ends != 0;
}

}  // namespace korva
