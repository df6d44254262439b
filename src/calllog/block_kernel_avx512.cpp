// The kernel for x86-64 machines that have AVX-512, a block in each compare, built for
// those instructions alone and only called where the running machine reports them.

#include "calllog/block_sweep.h"

#if defined(KORVA_X86)

#include <immintrin.h>

#include "calllog/log_format.h"
#include "text/line_rule.h"

namespace korva {
namespace block_sweep {
namespace {

#define KORVA_AVX512 __attribute__((target("avx512f,avx512bw,avx2,popcnt,bmi,bmi2,lzcnt")))

struct Avx512Kernel {
  KORVA_AVX512 explicit Avx512Kernel(const BlockNeedles& needles) {
    for (std::size_t i = 0; i < sizeof needles.key; ++i) {
      key[i] = _mm512_set1_epi8(needles.key[i]);
    }
    for (std::size_t i = 0; i < sizeof needles.answer; ++i) {
      answer[i] = _mm512_set1_epi8(needles.answer[i]);
    }
  }

  KORVA_AVX512 static __m512i Load(const char* bytes) { return _mm512_loadu_si512(bytes); }

  // Lanes where the word of `size` bytes in `word` ends: each compare is made only in
  // the lanes the ones before left.
  KORVA_AVX512 static std::uint64_t EndsHere(const char* at, const __m512i* word, int size) {
    __m512i differ = _mm512_xor_si512(Load(at), word[size - 1]);
    for (int back = 1; back < size; ++back) {
      differ = _mm512_or_si512(differ, _mm512_xor_si512(Load(at - back), word[size - 1 - back]));
    }
    return _mm512_testn_epi8_mask(differ, differ);
  }

  KORVA_AVX512 BlockBits Classify(const char* bytes) const {
    const __m512i here = Load(bytes);
    BlockBits bits;
    bits.cr = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(kCr));
    bits.lf = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(kLf));
    bits.zero_or_end_of_file = (_mm512_testn_epi8_mask(here, here) |
                                _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(kEndOfFile))) != 0;
    // One compare a byte of the key is as cheap as any first look at it.
    bits.maybe_key = EndsHere(bytes, key, sizeof key / sizeof *key);
    return bits;
  }

  KORVA_AVX512 static std::uint64_t Keys(const char*, std::uint64_t maybe_key) { return maybe_key; }

  KORVA_AVX512 std::uint64_t Answers(const char* bytes) const {
    return EndsHere(bytes, answer, sizeof answer / sizeof *answer);
  }

  __m512i key[sizeof BlockNeedles{}.key];
  __m512i answer[sizeof BlockNeedles{}.answer];
};

}  // namespace

__attribute__((flatten)) KORVA_AVX512 SweptBlocks SweepAvx512(const char* bytes, std::size_t blocks,
                                                              std::uint64_t position,
                                                              const BlockNeedles& needles,
                                                              LineTally& tally) {
  return SweepFor<true>(Avx512Kernel(needles), bytes, blocks, position, tally);
}

}  // namespace block_sweep
}  // namespace korva

#endif
