#pragma once

// One reading of the call log from its first byte, by the line-reading rule, judging
// each line as it streams past: memory stays the same whatever the log's size, and a
// line of any length is judged exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "calllog/byte_blocks.h"
#include "calllog/run_marks.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// How the log is read. Tests shrink the buffer to a few bytes so that every line
// meets the edges of the reads, and pin the block kernel.
struct ScanTuning {
  std::size_t buffer_bytes = 256 * 1024;
  BlockKernel kernel = BlockKernel::kWidest;
};

// What one pass does with the lines it reads.
struct PassPlan {
  // Lines taken at most; the pass stops reading after the last of them.
  std::uint64_t line_limit = UINT64_MAX;
  // Lines holding the key are lines of today; an empty key judges nothing.
  Text key;
  // Lines of today taken into account, at most; later ones are left out.
  std::uint64_t most_lines_of_today = UINT64_MAX;
  // Whether the answered lines among those of today are tallied by their hour.
  bool tally_answered = false;
  // Whether "ANSWER" is looked for in every byte as it streams past, rather than in
  // each line of today once it is found: the better choice when such lines are many.
  bool answers_from_block_marks = false;
};

struct PassCounts {
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::array<std::uint64_t, 24> answered_by_hour{};
};

// What a pass reads the log into and marks its blocks in: a buffer of the tuning's
// size with room around it for the block reads, and the marks of a run as long. The
// passes of one scan share it, so that it is allocated once, not for every pass.
class PassMemory {
 public:
  explicit PassMemory(const ScanTuning& tuning);

  char* Buffer() { return storage_.get() + kFrontPad; }
  std::size_t BufferBytes() const { return buffer_bytes_; }
  RunMarks& Marks() { return marks_; }

 private:
  // Room before the buffer for the block reads that look one byte back, and after it
  // for those that look a few bytes past what was read (a partial last block is
  // marked from a copy of its own).
  static constexpr std::size_t kFrontPad = 64;
  static constexpr std::size_t kBackPad = kBlockOverread;

  std::size_t buffer_bytes_;
  std::unique_ptr<char[]> storage_;
  RunMarks marks_;
};

// Reads `log` once as `plan` says. Bytes 0 are invisible, the first byte 26 ends the
// input for good, and a read error is a RunFailure.
PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, const ScanTuning& tuning);

// The same, in memory that an earlier pass may have used.
PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, BlockKernel kernel,
                       PassMemory& memory);

}  // namespace korva
