#pragma once

// Classifies the call log 64 bytes at a time, with vector compares where the machine
// has them, so that the scan can follow the line rule and find the day key and
// "ANSWER" without looking at each byte in turn.

#include <cstddef>
#include <cstdint>

#include "calllog/block_bits.h"
#include "text/text.h"

namespace korva {

// Which instructions classify the blocks. kWidest picks the widest the running
// machine has; tests pin the others to compare them.
enum class BlockKernel { kWidest, kPortableVector, kBytewise };

class LineTally;

// How far a sweep got: the blocks taken, and whether a byte 0 or 26 in the block
// after them stopped it.
struct SweptBlocks {
  std::size_t blocks;
  bool at_odd_byte;
};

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

  struct Needles {
    char key[5];
    char answer[6];
  };
  using SweepFunction = SweptBlocks (*)(const char*, std::size_t, std::uint64_t, const Needles&,
                                        LineTally&);

 private:
  Needles needles_;
  SweepFunction sweep_;
};

}  // namespace korva
