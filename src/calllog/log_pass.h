#pragma once

// One reading of the call log from its first byte, by the line-reading rule, judging
// each line as it streams past: memory stays the same whatever the log's size, and a
// line of any length is judged exactly.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "calllog/byte_blocks.h"
#include "calllog/pass_plan.h"
#include "text/byte_stream.h"

namespace korva {

// How the log is read. Tests shrink the buffer to a few bytes so that every line
// meets the edges of the reads, pin the block kernel, and shorten the lines that count
// as long, so that short logs hold some.
struct ScanTuning {
  std::size_t buffer_bytes = 256 * 1024;
  BlockKernel kernel = BlockKernel::kWidest;
  // A line longer than this so far is marked for "ANSWER" as it streams past, since
  // looking through it later would read it twice.
  std::uint64_t long_line_bytes = 4096;
};

// What a pass reads the log into: a read area of the tuning's size, and before it a
// front for the part of a block that the read before left over and the bytes the
// block marks look back at. The passes of one scan share it, so that it is allocated
// once.
class PassMemory {
 public:
  // The front's bytes: less than a block left over, and what it looks back at.
  static constexpr std::size_t kFront = 2 * kBlockBytes;

  explicit PassMemory(const ScanTuning& tuning);

  char* ReadArea() { return storage_.get() + kFront; }
  std::size_t ReadAreaBytes() const { return buffer_bytes_; }

 private:
  std::size_t buffer_bytes_;
  std::unique_ptr<char[]> storage_;
};

// Reads `log` once as `plan` says. Bytes 0 are dropped, the first byte 26 ends the
// input for good, and a read error is a RunFailure.
PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, const ScanTuning& tuning);

// The same, in memory that an earlier pass may have used.
PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, const ScanTuning& tuning,
                       PassMemory& memory);

}  // namespace korva
