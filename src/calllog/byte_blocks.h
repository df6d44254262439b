#pragma once

// Classifies the call log 64 bytes at a time, with vector compares where the machine
// has them, so that the scan can follow the line rule and find the day key and
// "ANSWER" without looking at each byte in turn.

#include <cstddef>
#include <cstdint>

#include "calllog/block_bits.h"
#include "calllog/block_kernels.h"
#include "text/text.h"

namespace korva {

// Which instructions classify the blocks. kWidest picks the widest the running
// machine has; tests pin the others to compare them. A kernel the compiler or the
// machine lacks gives the widest one below it that they have (AVX-512 and AVX2 on
// x86-64 only; portable vectors with GCC and Clang; byte by byte everywhere).
enum class BlockKernel { kWidest, kAvx512, kAvx2, kPortableVector, kBytewise };

// Every kernel, widest first, for the tests that compare them.
inline constexpr BlockKernel kEveryBlockKernel[] = {
    BlockKernel::kWidest, BlockKernel::kAvx512, BlockKernel::kAvx2, BlockKernel::kPortableVector,
    BlockKernel::kBytewise};

// The kernel that runs where `asked` is asked for, on this machine with this build
// (never kWidest).
BlockKernel KernelThatRuns(BlockKernel asked);
// Its sweep.
block_sweep::KernelSweep* SweepOf(BlockKernel asked);

class BlockClassifier {
 public:
  // `key` is five bytes, none of them a CR, an LF, a 0 or a 26 (a day key).
  BlockClassifier(BlockKernel kernel, const Text& key);

  // Marks the `blocks` blocks from `bytes`, whose first byte is the log's visible
  // byte `position`, for CRs, LFs, and the last bytes of the key and of "ANSWER", and
  // hands each block's marks to `tally` in one sweep. It stops before a block that
  // holds a byte 0 or 26, which the line rule must see first, and after the block
  // that holds the plan's last line. Bytes 127 mark nothing, and so can pad a last,
  // partial block.
  SweptBlocks Sweep(const char* bytes, std::size_t blocks, std::uint64_t position,
                    LineTally& tally) const;

 private:
  BlockNeedles needles_;
  block_sweep::KernelSweep* sweep_;
};

}  // namespace korva
