// The kernel for x86-64 machines that have AVX2, built for those instructions alone
// and only called where the running machine reports them.

#include "calllog/block_sweep.h"

#if defined(KORVA_X86)

#include <immintrin.h>

#include <iterator>

#include "calllog/log_format.h"
#include "text/line_rule.h"

namespace korva {
namespace block_sweep {
namespace {

// 32 bytes at a time, only called when the running machine reports AVX2 and the
// instructions that count bits, count the zeros above the highest one and take AND
// NOT in one (POPCNT, LZCNT, BMI1: every such machine has them all).
#define KORVA_AVX2 __attribute__((target("avx2,popcnt,bmi,lzcnt")))

KORVA_AVX2 inline std::uint64_t Bits32(__m256i flags) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
}

KORVA_AVX2 inline __m256i Load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// Lanes where the bytes `backs` places back from each hold the bytes of `word` at the
// same places from its end.
template <std::size_t kCount>
KORVA_AVX2 inline __m256i BytesBack32(const char* at, const __m256i* word, std::size_t size,
                                      const int (&backs)[kCount]) {
  __m256i all = _mm256_cmpeq_epi8(Load32(at - backs[0]), word[size - 1 - backs[0]]);
  for (std::size_t i = 1; i < kCount; ++i) {
    all =
        _mm256_and_si256(all, _mm256_cmpeq_epi8(Load32(at - backs[i]), word[size - 1 - backs[i]]));
  }
  return all;
}

// Lanes where the word of `size` bytes in `word` ends, compared back from its last
// byte.
KORVA_AVX2 inline __m256i EndsHere32(const char* at, const __m256i* word, int size) {
  __m256i all = _mm256_cmpeq_epi8(Load32(at), word[size - 1]);
  for (int back = 1; back < size; ++back) {
    all = _mm256_and_si256(all, _mm256_cmpeq_epi8(Load32(at - back), word[size - 1 - back]));
  }
  return all;
}

struct Avx2Kernel {
  KORVA_AVX2 explicit Avx2Kernel(const BlockNeedles& needles) {
    for (std::size_t i = 0; i < sizeof needles.key; ++i) {
      key[i] = _mm256_set1_epi8(needles.key[i]);
    }
    for (std::size_t i = 0; i < sizeof needles.answer; ++i) {
      answer[i] = _mm256_set1_epi8(needles.answer[i]);
    }
  }

  KORVA_AVX2 BlockBits Classify(const char* bytes) const {
    // Looked up by a byte's low four bits, this gives back the byte itself only for
    // bytes 0 and 26: every other entry differs in its low four bits, and bytes above
    // 127 look up 0.
    const __m256i zero_or_end_of_file_bytes =
        _mm256_setr_epi8(0, 2, 3, 4, 5, 6, 7, 8, 9, 10, kEndOfFile, 12, 13, 14, 15, 1, 0, 2, 3, 4,
                         5, 6, 7, 8, 9, 10, kEndOfFile, 12, 13, 14, 15, 1);
    const __m256i cr = _mm256_set1_epi8(kCr);
    const __m256i lf = _mm256_set1_epi8(kLf);
    BlockBits bits;
    __m256i zero_or_end_of_file = _mm256_setzero_si256();
    for (int part = 0; part < 2; ++part) {
      const char* at = bytes + 32 * part;
      const __m256i here = Load32(at);
      const int shift = 32 * part;
      bits.cr |= Bits32(_mm256_cmpeq_epi8(here, cr)) << shift;
      bits.lf |= Bits32(_mm256_cmpeq_epi8(here, lf)) << shift;
      zero_or_end_of_file = _mm256_or_si256(
          zero_or_end_of_file,
          _mm256_cmpeq_epi8(_mm256_shuffle_epi8(zero_or_end_of_file_bytes, here), here));
      bits.maybe_key |= Bits32(BytesBack32(at, key, std::size(key), kMaybeKeyBacks)) << shift;
    }
    bits.zero_or_end_of_file = !_mm256_testz_si256(zero_or_end_of_file, zero_or_end_of_file);
    return bits;
  }

  KORVA_AVX2 std::uint64_t Keys(const char* bytes, std::uint64_t maybe_key) const {
    return maybe_key &
           (Bits32(BytesBack32(bytes, key, std::size(key), kRestOfKeyBacks)) |
            Bits32(BytesBack32(bytes + 32, key, std::size(key), kRestOfKeyBacks)) << 32);
  }

  KORVA_AVX2 std::uint64_t Answers(const char* bytes) const {
    return Bits32(EndsHere32(bytes, answer, sizeof answer / sizeof *answer)) |
           Bits32(EndsHere32(bytes + 32, answer, sizeof answer / sizeof *answer)) << 32;
  }

  __m256i key[sizeof BlockNeedles{}.key];
  __m256i answer[sizeof BlockNeedles{}.answer];
};

}  // namespace

__attribute__((flatten)) KORVA_AVX2 SweptBlocks SweepAvx2(const char* bytes, std::size_t blocks,
                                                          std::uint64_t position,
                                                          const BlockNeedles& needles,
                                                          LineTally& tally) {
  return SweepFor<true>(Avx2Kernel(needles), bytes, blocks, position, tally);
}

}  // namespace block_sweep
}  // namespace korva

#endif
