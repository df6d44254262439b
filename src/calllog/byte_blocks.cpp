/*
 * Finds line endings, the bytes 0 and 26, and the ends of the day key and "ANSWER" in 64-byte
 * blocks, either byte by byte or 16 bytes at a time. The classifier copies both words and chooses
 * a sweep function once, when it is built; each later sweep goes through that pointer. The shared
 * sweep then asks the chosen kernel for a block's marks and hands them to the tally, which carries
 * the state from block to block. Both kernels here must give the same marks for the same bytes,
 * and both read a few bytes before the block to find words that began there.
 */
#include "calllog/byte_blocks.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "calllog/block_sweep.h"
#include "calllog/log_format.h"
#include "text/line_rule.h"

#if defined(KORVA_X86)
#include <immintrin.h>
#endif

namespace korva {
namespace block_sweep {
namespace {

// Whether `word` ends at `at`, compared back from its last byte.
inline bool EndsAt(const unsigned char* at, const char* word, std::size_t size) {
  // For "ANSWER", i = 0 compares the R at `at` and i = 5 the A five bytes before it. At the first
  // byte of a block this reads before the block, within kLookBack.
  for (std::size_t i = 0; i < size; ++i) {
    if (*(at - i) != static_cast<unsigned char>(word[size - 1 - i])) {
      return false;
    }
  }
  return true;
}

// The plain byte-by-byte reading of a block, for machines without vectors.
struct BytewiseKernel {
  const BlockNeedles& needles;

  // An odd byte does not end the loop: the sweep stops before such a block and drops its other
  // marks.
  BlockBits Classify(const char* bytes) const {
    BlockBits bits;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      const std::uint64_t bit = Bit(i);
      bits.cr |= at[i] == kCr ? bit : 0;
      bits.lf |= at[i] == kLf ? bit : 0;
      bits.odd = bits.odd || at[i] == 0 || at[i] == kEndOfFile;
      bits.key |= EndsAt(at + i, needles.key, sizeof needles.key) ? bit : 0;
    }
    return bits;
  }

  // Kept apart from Classify because the sweep skips these compares in blocks that hold no line of
  // today.
  std::uint64_t Answers(const char* bytes) const {
    std::uint64_t answer = 0;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      answer |= EndsAt(at + i, needles.answer, sizeof needles.answer) ? Bit(i) : 0;
    }
    return answer;
  }
};

}  // namespace

SweptBlocks SweepBytewise(const char* bytes, std::size_t blocks, std::uint64_t position,
                          const BlockNeedles& needles, LineTally& tally) {
  // False has the tally add up bits in halves, as no popcount instruction is assumed here.
  return SweepFor<false>(BytewiseKernel{needles}, bytes, blocks, position, tally);
}

#if defined(__GNUC__)
namespace {

// 16 bytes at a time with the compiler's portable vectors (SSE2 on x86-64, NEON on ARM).
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Flags16 = signed char __attribute__((vector_size(16)));

inline Bytes16 Load16(const char* bytes) {
  // The copy allows any alignment, which the loads at `at - back` need.
  Bytes16 vector;
  std::memcpy(&vector, bytes, sizeof vector);
  return vector;
}

inline Bytes16 Splat16(char byte) {
  // Adding a scalar to a zero vector repeats it in all 16 lanes.
  return Bytes16{} + static_cast<unsigned char>(byte);
}

// One bit per lane that is all ones.
inline std::uint64_t LaneBits(Flags16 flags) {
#if defined(KORVA_X86)
  return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(flags)));
#else
  // A lane that matched is -1, so `& 1` leaves one bit, which is widened before the shift.
  std::uint64_t bits = 0;
  for (int lane = 0; lane < 16; ++lane) {
    bits |= static_cast<std::uint64_t>(flags[lane] & 1) << lane;
  }
  return bits;
#endif
}

inline bool AnyLane(Flags16 flags) {
  std::uint64_t halves[2];
  std::memcpy(halves, &flags, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Lanes where the word of `size` bytes in `word` ends, compared back from its last
// byte.
inline Flags16 EndsHere16(const char* at, const Bytes16* word, int size) {
  // Lane i of the load at `at - back` holds the byte `back` places before byte i, so a lane stays
  // set only if the whole word ends there. A key ending at lane 0 is matched over bytes -4 to 0.
  Flags16 all = Load16(at) == word[size - 1];
  for (int back = 1; back < size; ++back) {
    all &= Load16(at - back) == word[size - 1 - back];
  }
  return all;
}

struct PortableVectorKernel {
  explicit PortableVectorKernel(const BlockNeedles& needles) {
    std::transform(needles.key, std::end(needles.key), key, Splat16);
    std::transform(needles.answer, std::end(needles.answer), answer, Splat16);
  }

  BlockBits Classify(const char* bytes) const {
    BlockBits bits;
    Flags16 odd = {};
    for (int part = 0; part < 4; ++part) {
      const char* at = bytes + 16 * part;
      const Bytes16 here = Load16(at);
      // Lane 3 of part 2 becomes bit 35 of the block's word.
      const int shift = 16 * part;
      bits.cr |= LaneBits(here == cr) << shift;
      bits.lf |= LaneBits(here == lf) << shift;
      odd |= (here == nul) | (here == end_of_file);
      bits.key |= LaneBits(EndsHere16(at, key, sizeof key / sizeof *key)) << shift;
    }
    bits.odd = AnyLane(odd);
    return bits;
  }

  std::uint64_t Answers(const char* bytes) const {
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      bits |= LaneBits(EndsHere16(bytes + 16 * part, answer, sizeof answer / sizeof *answer))
              << (16 * part);
    }
    return bits;
  }

  Bytes16 cr = Splat16(kCr);
  Bytes16 lf = Splat16(kLf);
  Bytes16 nul = Splat16(0);
  Bytes16 end_of_file = Splat16(kEndOfFile);
  Bytes16 key[sizeof BlockNeedles{}.key];
  Bytes16 answer[sizeof BlockNeedles{}.answer];
};

}  // namespace

SweptBlocks SweepPortableVector(const char* bytes, std::size_t blocks, std::uint64_t position,
                                const BlockNeedles& needles, LineTally& tally) {
  return SweepFor<false>(PortableVectorKernel(needles), bytes, blocks, position, tally);
}

#endif

}  // namespace block_sweep

namespace {

// The sweep of the widest kernel, up to `widest`, that the compiler and the running
// machine have.
block_sweep::KernelSweep* SweepUpTo(BlockKernel widest) {
  using Kernel = BlockKernel;
#if defined(KORVA_X86)
  // A kernel the machine lacks falls through to the next test, so kAvx512 without AVX-512 tries
  // AVX2, then portable vectors.
  if ((widest == Kernel::kWidest || widest == Kernel::kAvx512) && block_sweep::MachineHasAvx512()) {
    return &block_sweep::SweepAvx512;
  }
  if (widest != Kernel::kPortableVector && widest != Kernel::kBytewise &&
      block_sweep::MachineHasAvx2()) {
    return &block_sweep::SweepAvx2;
  }
#endif
#if defined(__GNUC__)
  if (widest != Kernel::kBytewise) {
    return &block_sweep::SweepPortableVector;
  }
#endif
  (void)widest;
  return &block_sweep::SweepBytewise;
}

}  // namespace

BlockClassifier::BlockClassifier(BlockKernel kernel, const Text& key) : sweep_(SweepUpTo(kernel)) {
  assert(key.size() == sizeof needles_.key && std::none_of(key.begin(), key.end(), IsRuleByte));
  std::memcpy(needles_.key, key.data(), sizeof needles_.key);
  // Exactly six bytes are copied, with no terminator: the kernels take the word's length from the
  // array's size.
  std::memcpy(needles_.answer, kAnswered.data(), sizeof needles_.answer);
}

SweptBlocks BlockClassifier::Sweep(const char* bytes, std::size_t blocks, std::uint64_t position,
                                   LineTally& tally) const {
  return sweep_(bytes, blocks, position, needles_, tally);
}

}  // namespace korva
