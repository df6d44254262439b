#pragma once

// Classifies the call log 64 bytes at a time, with vector compares where the machine
// has them, so that the scan can judge whole runs of ordinary lines without looking
// at each byte in turn.

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace korva {

// Bit i of a mark word stands for byte i of a block.
constexpr std::size_t kBlockBytes = 64;
// A block is read from the byte before it up to this many bytes past its end; those
// bytes only matter where a mark would have to reach past the run being classified.
constexpr std::size_t kBlockOverread = 8;

// Which instructions classify the blocks. kWidest picks the widest the running
// machine has; tests pin the others to compare them.
enum class BlockKernel { kWidest, kPortableVector, kBytewise };

// What the marks are wanted for: where the day key may start (its last four bytes
// match) and where "ANSWER" may start ('A', and 'R' five bytes on). Every such mark
// still has to be confirmed against the bytes.
struct BlockQuery {
  bool key = false;
  bool answer = false;
  char key_tail[4] = {};
};

// One word per block for each kind of mark; `key` and `answer` only when asked for.
// Bit i of keyed_blocks[w] tells whether block 64 w + i has any key mark.
struct BlockMarks {
  std::uint64_t* cr;
  std::uint64_t* answer;
  std::uint64_t* key;
  std::uint64_t* keyed_blocks;
};

// A run of bytes is plain when it holds no byte 0, no byte 26 and no LF other than
// one right after a CR: then every CR ends a line and every LF belongs to one.
struct BlockRun {
  std::size_t plain_blocks;  // blocks before the first one that is not plain
  std::uint64_t not_plain;   // in that block, the bytes that are not plain; 0 if none
  std::uint64_t crs;         // CRs in all the blocks marked, that one included
};

// What marking a run of bytes of any length found.
struct MarkedBytes {
  std::size_t plain_bytes;  // the run's first bytes that are plain
  std::size_t words;        // mark words written for each kind of mark
  std::uint64_t crs;        // CRs in all the words written
};

class BlockClassifier {
 public:
  BlockClassifier(BlockKernel kernel, const BlockQuery& query);

  // Marks `blocks` blocks from `bytes`, stopping after the first block that is not
  // plain. The byte before the first block counts as the one before an LF there.
  BlockRun Mark(const char* bytes, std::size_t blocks, BlockMarks marks) const;

  // Marks the `size` bytes from `bytes` block by block, stopping after the first block
  // that is not plain. A last, partial block is marked as if spaces followed the run,
  // so that no byte after it shows as a mark; the bytes up to kBlockOverread past the
  // run must be readable.
  MarkedBytes MarkBytes(const char* bytes, std::size_t size, BlockMarks marks) const;

 private:
  using MarkFunction = BlockRun (*)(const char*, std::size_t, const BlockQuery&, BlockMarks);
  BlockQuery query_;
  MarkFunction mark_;
};

inline std::uint64_t Bit(std::size_t index) {
  return std::uint64_t{1} << index;
}

// The builtins leave a word of no bits undefined, and the position they would give is
// whatever the instruction happens to leave: every caller has a bit set.
inline std::size_t LowestBit(std::uint64_t word) {
  assert(word != 0);
  return static_cast<std::size_t>(__builtin_ctzll(word));
}

inline std::size_t HighestBit(std::uint64_t word) {
  assert(word != 0);
  return 63 - static_cast<std::size_t>(__builtin_clzll(word));
}

// The number of bits set, without relying on an instruction the machine may lack.
inline std::uint64_t BitsSet(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555ULL;
  word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (word * 0x0101010101010101ULL) >> 56;
}

}  // namespace korva
