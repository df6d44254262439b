#include "calllog/byte_blocks.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORVA_X86 1
#include <immintrin.h>
#endif

namespace korva {
namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr unsigned char kEndOfFile = 0x1A;

// Everything a kernel found in one block, before it is stored.
struct BlockBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t odd = 0;  // bytes 0 and 26
  std::uint64_t key = 0;
  std::uint64_t answer = 0;
};

// Stores one block's marks; reports the bytes that are not plain. An LF is plain only
// right after a CR, also when that CR ends the block before.
inline std::uint64_t StoreBlock(const BlockBits& bits, std::size_t index, BlockMarks marks,
                                bool& cr_before, bool key, bool answer) {
  const std::uint64_t cr_just_before = (bits.cr << 1) | (cr_before ? 1u : 0u);
  cr_before = (bits.cr >> 63) != 0;
  marks.cr[index] = bits.cr;
  marks.lf[index] = bits.lf;
  if (key) {
    marks.key[index] = bits.key;
  }
  if (answer) {
    marks.answer[index] = bits.answer;
  }
  return bits.odd | (bits.lf & ~cr_just_before);
}

// The plain byte-by-byte reading of a block, for machines without vectors.
template <bool kKey, bool kAnswer>
BlockRun MarkBytewise(const char* bytes, std::size_t blocks, const BlockQuery& query,
                      BlockMarks marks, bool& cr_before) {
  for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
    BlockBits bits;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      bits.cr |= at[i] == kCr ? bit : 0;
      bits.lf |= at[i] == kLf ? bit : 0;
      bits.odd |= (at[i] == 0 || at[i] == kEndOfFile) ? bit : 0;
      if (kKey && bytes[i + 2] == query.key_tail[0] && bytes[i + 3] == query.key_tail[1] &&
          bytes[i + 4] == query.key_tail[2]) {
        bits.key |= bit;
      }
      if (kAnswer && bytes[i] == 'A' && bytes[i + 5] == 'R') {
        bits.answer |= bit;
      }
    }
    if (const std::uint64_t unplain = StoreBlock(bits, block, marks, cr_before, kKey, kAnswer)) {
      return {block, unplain};
    }
  }
  return {blocks, 0};
}

#if defined(__GNUC__)

// 16 bytes at a time with the compiler's portable vectors (SSE2 on x86-64, NEON on ARM).
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Flags16 = signed char __attribute__((vector_size(16)));

inline Bytes16 Load16(const char* bytes) {
  Bytes16 vector;
  std::memcpy(&vector, bytes, sizeof vector);
  return vector;
}

inline Bytes16 Splat16(unsigned char byte) {
  return Bytes16{} + byte;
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

template <bool kKey, bool kAnswer>
BlockRun MarkPortableVector(const char* bytes, std::size_t blocks, const BlockQuery& query,
                            BlockMarks marks, bool& cr_before) {
  const Bytes16 cr = Splat16(kCr);
  const Bytes16 lf = Splat16(kLf);
  const Bytes16 nul = Splat16(0);
  const Bytes16 end_of_file = Splat16(kEndOfFile);
  const Bytes16 key_2 = Splat16(static_cast<unsigned char>(query.key_tail[0]));
  const Bytes16 key_3 = Splat16(static_cast<unsigned char>(query.key_tail[1]));
  const Bytes16 key_4 = Splat16(static_cast<unsigned char>(query.key_tail[2]));
  const Bytes16 letter_a = Splat16('A');
  const Bytes16 letter_r = Splat16('R');
  for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
    BlockBits bits;
    for (int part = 0; part < 4; ++part) {
      const char* at = bytes + 16 * part;
      const Bytes16 here = Load16(at);
      const int shift = 16 * part;
      bits.cr |= LaneBits(here == cr) << shift;
      bits.lf |= LaneBits(here == lf) << shift;
      bits.odd |= LaneBits((here == nul) | (here == end_of_file)) << shift;
      if (kKey) {
        bits.key |= LaneBits((Load16(at + 2) == key_2) & (Load16(at + 3) == key_3) &
                             (Load16(at + 4) == key_4))
                    << shift;
      }
      if (kAnswer) {
        bits.answer |= LaneBits((here == letter_a) & (Load16(at + 5) == letter_r)) << shift;
      }
    }
    if (const std::uint64_t unplain = StoreBlock(bits, block, marks, cr_before, kKey, kAnswer)) {
      return {block, unplain};
    }
  }
  return {blocks, 0};
}

#endif

#if defined(KORVA_X86)

// 32 bytes at a time, only called when the running machine reports AVX2.
__attribute__((target("avx2"))) inline std::uint64_t Bits32(__m256i flags) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
}

__attribute__((target("avx2"))) inline __m256i Load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

template <bool kKey, bool kAnswer>
__attribute__((target("avx2"))) BlockRun MarkAvx2(const char* bytes, std::size_t blocks,
                                                  const BlockQuery& query, BlockMarks marks,
                                                  bool& cr_before) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i nul = _mm256_setzero_si256();
  const __m256i end_of_file = _mm256_set1_epi8(static_cast<char>(kEndOfFile));
  const __m256i key_2 = _mm256_set1_epi8(query.key_tail[0]);
  const __m256i key_3 = _mm256_set1_epi8(query.key_tail[1]);
  const __m256i key_4 = _mm256_set1_epi8(query.key_tail[2]);
  const __m256i letter_a = _mm256_set1_epi8('A');
  const __m256i letter_r = _mm256_set1_epi8('R');
  for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
    BlockBits bits;
    for (int part = 0; part < 2; ++part) {
      const char* at = bytes + 32 * part;
      const __m256i here = Load32(at);
      const int shift = 32 * part;
      bits.cr |= Bits32(_mm256_cmpeq_epi8(here, cr)) << shift;
      bits.lf |= Bits32(_mm256_cmpeq_epi8(here, lf)) << shift;
      const __m256i odd_here =
          _mm256_or_si256(_mm256_cmpeq_epi8(here, nul), _mm256_cmpeq_epi8(here, end_of_file));
      bits.odd |= Bits32(odd_here) << shift;
      if (kKey) {
        const __m256i key =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(Load32(at + 2), key_2),
                                              _mm256_cmpeq_epi8(Load32(at + 3), key_3)),
                             _mm256_cmpeq_epi8(Load32(at + 4), key_4));
        bits.key |= Bits32(key) << shift;
      }
      if (kAnswer) {
        const __m256i answer = _mm256_and_si256(_mm256_cmpeq_epi8(here, letter_a),
                                                _mm256_cmpeq_epi8(Load32(at + 5), letter_r));
        bits.answer |= Bits32(answer) << shift;
      }
    }
    if (const std::uint64_t unplain = StoreBlock(bits, block, marks, cr_before, kKey, kAnswer)) {
      return {block, unplain};
    }
  }
  return {blocks, 0};
}

bool MachineHasAvx2() {
  return __builtin_cpu_supports("avx2");
}

#endif

template <template <bool, bool> class Pick>
auto ForQuery(const BlockQuery& query) {
  if (query.key && query.answer) {
    return Pick<true, true>::function;
  }
  if (query.key) {
    return Pick<true, false>::function;
  }
  if (query.answer) {
    return Pick<false, true>::function;
  }
  return Pick<false, false>::function;
}

template <bool kKey, bool kAnswer>
struct PickBytewise {
  static constexpr auto function = &MarkBytewise<kKey, kAnswer>;
};

#if defined(__GNUC__)
template <bool kKey, bool kAnswer>
struct PickPortableVector {
  static constexpr auto function = &MarkPortableVector<kKey, kAnswer>;
};
#endif

#if defined(KORVA_X86)
template <bool kKey, bool kAnswer>
struct PickAvx2 {
  static constexpr auto function = &MarkAvx2<kKey, kAnswer>;
};
#endif

}  // namespace

BlockClassifier::BlockClassifier(BlockKernel kernel, const BlockQuery& query) : query_(query) {
  mark_ = ForQuery<PickBytewise>(query);
#if defined(__GNUC__)
  if (kernel != BlockKernel::kBytewise) {
    mark_ = ForQuery<PickPortableVector>(query);
  }
#endif
#if defined(KORVA_X86)
  if (kernel == BlockKernel::kWidest && MachineHasAvx2()) {
    mark_ = ForQuery<PickAvx2>(query);
  }
#endif
}

BlockRun BlockClassifier::Mark(const char* bytes, std::size_t blocks, BlockMarks marks,
                               bool& cr_before) const {
  return mark_(bytes, blocks, query_, marks, cr_before);
}

}  // namespace korva
