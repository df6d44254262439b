// The plain byte-by-byte kernel, for machines and compilers without vectors.

#include <cstddef>
#include <cstdint>

#include "calllog/block_sweep.h"
#include "calllog/log_format.h"
#include "text/line_rule.h"

namespace korva {
namespace block_sweep {
namespace {

// Whether `word` ends at `at`, compared back from its last byte.
inline bool EndsAt(const unsigned char* at, const char* word, std::size_t size) {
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

  KORVA_INLINE BlockBits Classify(const char* bytes) const {
    BlockBits bits;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      const std::uint64_t bit = Bit(i);
      bits.cr |= at[i] == kCr ? bit : 0;
      bits.lf |= at[i] == kLf ? bit : 0;
      bits.zero_or_end_of_file = bits.zero_or_end_of_file || at[i] == 0 || at[i] == kEndOfFile;
      bits.maybe_key |= EndsAt(at + i, needles.key, sizeof needles.key) ? bit : 0;
    }
    return bits;
  }

  KORVA_INLINE static std::uint64_t Keys(const char*, std::uint64_t maybe_key) { return maybe_key; }

  KORVA_INLINE std::uint64_t Answers(const char* bytes) const {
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
  return SweepFor<false>(BytewiseKernel{needles}, bytes, blocks, position, tally);
}

}  // namespace block_sweep
}  // namespace korva
