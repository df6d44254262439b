#pragma once

// Classifies the call log 64 bytes at a time, with vector compares where the machine
// has them, so that the scan can judge whole runs of ordinary lines without looking
// at each byte in turn.

#include <cstddef>
#include <cstdint>

namespace korva {

// Bit i of a mark word stands for byte i of a block.
constexpr std::size_t kBlockBytes = 64;
// A block is read up to this many bytes past its end; those bytes only matter where
// a mark would have to reach past the run of lines being classified.
constexpr std::size_t kBlockOverread = 8;

// Which instructions classify the blocks. kWidest picks the widest the running
// machine has; tests pin the others to compare them.
enum class BlockKernel { kWidest, kPortableVector, kBytewise };

// What the marks are wanted for: where the day key may start (its last three bytes
// match) and where "ANSWER" may start ('A', and 'R' five bytes on). Every such mark
// still has to be confirmed against the bytes.
struct BlockQuery {
  bool key = false;
  bool answer = false;
  char key_tail[3] = {};
};

// One word per block for each kind of mark; `key` and `answer` only when asked for.
struct BlockMarks {
  std::uint64_t* cr;
  std::uint64_t* lf;
  std::uint64_t* key;
  std::uint64_t* answer;
};

// A run of bytes is plain when it holds no byte 0, no byte 26 and no LF other than
// one right after a CR: then every CR ends a line and every LF belongs to one.
struct BlockRun {
  std::size_t plain_blocks;  // blocks before the first one that is not plain
  std::uint64_t unplain;     // in that block, the bytes that are not plain; 0 if none
};

class BlockClassifier {
 public:
  BlockClassifier(BlockKernel kernel, const BlockQuery& query);

  // Marks `blocks` blocks from `bytes` (readable from bytes[-1] to kBlockOverread past
  // the last block), stopping after the first block that is not plain. `cr_before`
  // tells whether the byte before the first block is a CR that may pair with an LF;
  // it is updated for the block after the last one marked.
  BlockRun Mark(const char* bytes, std::size_t blocks, BlockMarks marks, bool& cr_before) const;

 private:
  using MarkFunction = BlockRun (*)(const char*, std::size_t, const BlockQuery&, BlockMarks, bool&);
  BlockQuery query_;
  MarkFunction mark_;
};

}  // namespace korva
