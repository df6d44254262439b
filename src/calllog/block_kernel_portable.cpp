// The kernel of the compiler's portable vectors, for GCC and Clang on any machine.

#if defined(__GNUC__)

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

// 16 bytes at a time with the compiler's portable vectors (SSE2 on x86-64, NEON on ARM).
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Flags16 = signed char __attribute__((vector_size(16)));

inline Bytes16 Load16(const char* bytes) {
  Bytes16 vector;
  std::memcpy(&vector, bytes, sizeof vector);
  return vector;
}

inline Bytes16 Splat16(char byte) {
  return Bytes16{} + static_cast<unsigned char>(byte);
}

// One bit per lane that is all ones.
inline std::uint64_t LaneBits(Flags16 flags) {
#if defined(KORVA_X86)
  return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(flags)));
#else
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

// Lanes where the bytes `backs` places back from each hold the bytes of `word` at the
// same places from its end.
template <std::size_t kCount>
inline Flags16 BytesBack16(const char* at, const Bytes16* word, std::size_t size,
                           const int (&backs)[kCount]) {
  Flags16 all = Load16(at - backs[0]) == word[size - 1 - backs[0]];
  for (std::size_t i = 1; i < kCount; ++i) {
    all &= Load16(at - backs[i]) == word[size - 1 - backs[i]];
  }
  return all;
}

// Lanes where the word of `size` bytes in `word` ends, compared back from its last
// byte.
inline Flags16 EndsHere16(const char* at, const Bytes16* word, int size) {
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

  KORVA_INLINE BlockBits Classify(const char* bytes) const {
    BlockBits bits;
    Flags16 zero_or_end_of_file = {};
    for (int part = 0; part < 4; ++part) {
      const char* at = bytes + 16 * part;
      const Bytes16 here = Load16(at);
      const int shift = 16 * part;
      bits.cr |= LaneBits(here == cr) << shift;
      bits.lf |= LaneBits(here == lf) << shift;
      zero_or_end_of_file |= (here == nul) | (here == end_of_file);
      bits.maybe_key |= LaneBits(BytesBack16(at, key, sizeof key / sizeof *key, kMaybeKeyBacks))
                        << shift;
    }
    bits.zero_or_end_of_file = AnyLane(zero_or_end_of_file);
    return bits;
  }

  KORVA_INLINE std::uint64_t Keys(const char* bytes, std::uint64_t maybe_key) const {
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      bits |=
          LaneBits(BytesBack16(bytes + 16 * part, key, sizeof key / sizeof *key, kRestOfKeyBacks))
          << (16 * part);
    }
    return maybe_key & bits;
  }

  KORVA_INLINE std::uint64_t Answers(const char* bytes) const {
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

}  // namespace block_sweep
}  // namespace korva

#endif
