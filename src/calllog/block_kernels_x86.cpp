// The kernels for x86-64 machines that have AVX2 or AVX-512, each built for those
// instructions alone and only called where the running machine reports them.

#include "calllog/block_sweep.h"

#if defined(KORVA_X86)

#include <immintrin.h>

#include "calllog/log_format.h"
#include "text/line_rule.h"

namespace korva {
namespace block_sweep {
namespace {

// 32 bytes at a time, only called when the running machine reports AVX2 (every such
// machine also counts bits in one instruction).
#define KORVA_AVX2 __attribute__((target("avx2,popcnt")))

KORVA_AVX2 inline std::uint64_t Bits32(__m256i flags) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
}

KORVA_AVX2 inline __m256i Load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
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
    const __m256i odd_bytes =
        _mm256_setr_epi8(0, 2, 3, 4, 5, 6, 7, 8, 9, 10, kEndOfFile, 12, 13, 14, 15, 1, 0, 2, 3, 4,
                         5, 6, 7, 8, 9, 10, kEndOfFile, 12, 13, 14, 15, 1);
    const __m256i cr = _mm256_set1_epi8(kCr);
    const __m256i lf = _mm256_set1_epi8(kLf);
    BlockBits bits;
    __m256i odd = _mm256_setzero_si256();
    for (int part = 0; part < 2; ++part) {
      const char* at = bytes + 32 * part;
      const __m256i here = Load32(at);
      const int shift = 32 * part;
      bits.cr |= Bits32(_mm256_cmpeq_epi8(here, cr)) << shift;
      bits.lf |= Bits32(_mm256_cmpeq_epi8(here, lf)) << shift;
      odd = _mm256_or_si256(odd, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(odd_bytes, here), here));
      bits.key |= Bits32(EndsHere32(at, key, sizeof key / sizeof *key)) << shift;
    }
    bits.odd = !_mm256_testz_si256(odd, odd);
    return bits;
  }

  KORVA_AVX2 std::uint64_t Answers(const char* bytes) const {
    return Bits32(EndsHere32(bytes, answer, sizeof answer / sizeof *answer)) |
           Bits32(EndsHere32(bytes + 32, answer, sizeof answer / sizeof *answer)) << 32;
  }

  __m256i key[sizeof BlockNeedles{}.key];
  __m256i answer[sizeof BlockNeedles{}.answer];
};

}  // namespace

KORVA_AVX2 SweptBlocks SweepAvx2(const char* bytes, std::size_t blocks, std::uint64_t position,
                                 const BlockNeedles& needles, LineTally& tally) {
  return SweepFor<true>(Avx2Kernel(needles), bytes, blocks, position, tally);
}

bool MachineHasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

namespace {

#define KORVA_AVX512 __attribute__((target("avx512f,avx512bw,avx2,popcnt,bmi,bmi2")))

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
    bits.odd = (_mm512_testn_epi8_mask(here, here) |
                _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(kEndOfFile))) != 0;
    bits.key = EndsHere(bytes, key, sizeof key / sizeof *key);
    return bits;
  }

  KORVA_AVX512 std::uint64_t Answers(const char* bytes) const {
    return EndsHere(bytes, answer, sizeof answer / sizeof *answer);
  }

  __m512i key[sizeof BlockNeedles{}.key];
  __m512i answer[sizeof BlockNeedles{}.answer];
};

}  // namespace

KORVA_AVX512 SweptBlocks SweepAvx512(const char* bytes, std::size_t blocks, std::uint64_t position,
                                     const BlockNeedles& needles, LineTally& tally) {
  return SweepFor<true>(Avx512Kernel(needles), bytes, blocks, position, tally);
}

bool MachineHasAvx512() {
  return MachineHasAvx2() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}

}  // namespace block_sweep
}  // namespace korva

#endif
