#include "calllog/byte_blocks.h"

#include <cstring>

#include "text/line_rule.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORVA_X86 1
#include <immintrin.h>
#endif

namespace korva {
namespace {

// Everything a kernel found in one block, before it is stored.
struct BlockBits {
  std::uint64_t cr = 0;
  std::uint64_t not_plain = 0;
  std::uint64_t key = 0;
  std::uint64_t answer = 0;
};

// Key marks are rare, so a summary word tells which of 64 blocks have some. It is
// kept in a register and stored whole, so that no block waits for the one before.
template <bool kKey, bool kAnswer>
inline void StoreBlock(const BlockBits& bits, std::size_t index, BlockMarks marks,
                       std::uint64_t& summary) {
  marks.cr[index] = bits.cr;
  if (kKey) {
    marks.key[index] = bits.key;
    summary = (index % 64 == 0 ? 0 : summary) | std::uint64_t{bits.key != 0} << (index % 64);
    marks.keyed_blocks[index / 64] = summary;
  }
  if (kAnswer) {
    marks.answer[index] = bits.answer;
  }
}

// The plain byte-by-byte reading of a block, for machines without vectors.
template <bool kKey, bool kAnswer>
BlockRun MarkBytewise(const char* bytes, std::size_t blocks, const BlockQuery& query,
                      BlockMarks marks) {
  std::uint64_t crs = 0;
  std::uint64_t summary = 0;
  for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
    BlockBits bits;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      const unsigned char before = *(at + i - 1);
      bits.cr |= at[i] == kCr ? bit : 0;
      const bool stray_lf = at[i] == kLf && before != kCr;
      bits.not_plain |= (at[i] == 0 || at[i] == kEndOfFile || stray_lf) ? bit : 0;
      if (kKey && bytes[i + 1] == query.key_tail[0] && bytes[i + 2] == query.key_tail[1] &&
          bytes[i + 3] == query.key_tail[2] && bytes[i + 4] == query.key_tail[3]) {
        bits.key |= bit;
      }
      if (kAnswer && bytes[i] == 'A' && bytes[i + 5] == 'R') {
        bits.answer |= bit;
      }
    }
    StoreBlock<kKey, kAnswer>(bits, block, marks, summary);
    crs += BitsSet(bits.cr);
    if (bits.not_plain != 0) {
      return {block, bits.not_plain, crs};
    }
  }
  return {blocks, 0, crs};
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

inline bool AnyLane(Flags16 flags) {
  std::uint64_t halves[2];
  std::memcpy(halves, &flags, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

template <bool kKey, bool kAnswer>
BlockRun MarkPortableVector(const char* bytes, std::size_t blocks, const BlockQuery& query,
                            BlockMarks marks) {
  const Bytes16 cr = Splat16(kCr);
  const Bytes16 lf = Splat16(kLf);
  const Bytes16 nul = Splat16(0);
  const Bytes16 end_of_file = Splat16(kEndOfFile);
  const Bytes16 key_1 = Splat16(static_cast<unsigned char>(query.key_tail[0]));
  const Bytes16 key_2 = Splat16(static_cast<unsigned char>(query.key_tail[1]));
  const Bytes16 key_3 = Splat16(static_cast<unsigned char>(query.key_tail[2]));
  const Bytes16 key_4 = Splat16(static_cast<unsigned char>(query.key_tail[3]));
  const Bytes16 letter_a = Splat16('A');
  const Bytes16 letter_r = Splat16('R');
  std::uint64_t crs = 0;
  std::uint64_t summary = 0;
  for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
    BlockBits bits;
    Flags16 not_plain[4];
    for (int part = 0; part < 4; ++part) {
      const char* at = bytes + 16 * part;
      const Bytes16 here = Load16(at);
      const int shift = 16 * part;
      bits.cr |= LaneBits(here == cr) << shift;
      not_plain[part] =
          (here == nul) | (here == end_of_file) | ((here == lf) & ~(Load16(at - 1) == cr));
      if (kKey) {
        bits.key |= LaneBits((Load16(at + 1) == key_1) & (Load16(at + 2) == key_2) &
                             (Load16(at + 3) == key_3) & (Load16(at + 4) == key_4))
                    << shift;
      }
      if (kAnswer) {
        bits.answer |= LaneBits((here == letter_a) & (Load16(at + 5) == letter_r)) << shift;
      }
    }
    StoreBlock<kKey, kAnswer>(bits, block, marks, summary);
    crs += BitsSet(bits.cr);
    if (AnyLane(not_plain[0] | not_plain[1] | not_plain[2] | not_plain[3])) {
      for (int part = 0; part < 4; ++part) {
        bits.not_plain |= LaneBits(not_plain[part]) << (16 * part);
      }
      return {block, bits.not_plain, crs};
    }
  }
  return {blocks, 0, crs};
}

#endif

#if defined(KORVA_X86)

// 32 bytes at a time, only called when the running machine reports AVX2 (every such
// machine also counts bits in one instruction).
#define KORVA_AVX2 __attribute__((target("avx2,popcnt")))

KORVA_AVX2 inline std::uint64_t Bits32(__m256i flags) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
}

KORVA_AVX2 inline __m256i Load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

template <bool kKey, bool kAnswer>
KORVA_AVX2 BlockRun MarkAvx2(const char* bytes, std::size_t blocks, const BlockQuery& query,
                             BlockMarks marks) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  // Looked up by a byte's low four bits, this gives back the byte itself only for
  // bytes 0 and 26: every other entry differs in its low four bits, and bytes above
  // 127 look up 0.
  const __m256i odd_bytes =
      _mm256_setr_epi8(0, 2, 3, 4, 5, 6, 7, 8, 9, 10, kEndOfFile, 12, 13, 14, 15, 1, 0, 2, 3, 4, 5,
                       6, 7, 8, 9, 10, kEndOfFile, 12, 13, 14, 15, 1);
  const __m256i key_1 = _mm256_set1_epi8(query.key_tail[0]);
  const __m256i key_2 = _mm256_set1_epi8(query.key_tail[1]);
  const __m256i key_3 = _mm256_set1_epi8(query.key_tail[2]);
  const __m256i key_4 = _mm256_set1_epi8(query.key_tail[3]);
  const __m256i letter_a = _mm256_set1_epi8('A');
  const __m256i letter_r = _mm256_set1_epi8('R');
  std::uint64_t crs = 0;
  std::uint64_t summary = 0;
  for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
    BlockBits bits;
    __m256i not_plain[2];
    for (int part = 0; part < 2; ++part) {
      const char* at = bytes + 32 * part;
      const __m256i here = Load32(at);
      const int shift = 32 * part;
      bits.cr |= Bits32(_mm256_cmpeq_epi8(here, cr)) << shift;
      const __m256i stray_lf =
          _mm256_andnot_si256(_mm256_cmpeq_epi8(Load32(at - 1), cr), _mm256_cmpeq_epi8(here, lf));
      not_plain[part] =
          _mm256_or_si256(stray_lf, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(odd_bytes, here), here));
      if (kKey) {
        const __m256i key =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(Load32(at + 1), key_1),
                                              _mm256_cmpeq_epi8(Load32(at + 2), key_2)),
                             _mm256_and_si256(_mm256_cmpeq_epi8(Load32(at + 3), key_3),
                                              _mm256_cmpeq_epi8(Load32(at + 4), key_4)));
        bits.key |= Bits32(key) << shift;
      }
      if (kAnswer) {
        const __m256i answer = _mm256_and_si256(_mm256_cmpeq_epi8(here, letter_a),
                                                _mm256_cmpeq_epi8(Load32(at + 5), letter_r));
        bits.answer |= Bits32(answer) << shift;
      }
    }
    StoreBlock<kKey, kAnswer>(bits, block, marks, summary);
    crs += static_cast<std::uint64_t>(__builtin_popcountll(bits.cr));
    const __m256i any = _mm256_or_si256(not_plain[0], not_plain[1]);
    if (!_mm256_testz_si256(any, any)) {
      bits.not_plain = Bits32(not_plain[0]) | Bits32(not_plain[1]) << 32;
      return {block, bits.not_plain, crs};
    }
  }
  return {blocks, 0, crs};
}

bool MachineHasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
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

BlockRun BlockClassifier::Mark(const char* bytes, std::size_t blocks, BlockMarks marks) const {
  return mark_(bytes, blocks, query_, marks);
}

MarkedBytes BlockClassifier::MarkBytes(const char* bytes, std::size_t size,
                                       BlockMarks marks) const {
  const std::size_t whole_blocks = size / kBlockBytes;
  const BlockRun run = Mark(bytes, whole_blocks, marks);
  if (run.plain_blocks < whole_blocks) {
    return {run.plain_blocks * kBlockBytes + LowestBit(run.not_plain), run.plain_blocks + 1,
            run.crs};
  }
  const std::size_t rest = size % kBlockBytes;
  if (rest == 0) {
    return {size, whole_blocks, run.crs};
  }
  // The last, partial block is marked from a copy padded with spaces. Its key mark
  // goes into the summary word by hand, which the kernel began afresh for the copy.
  char last[1 + kBlockBytes + kBlockOverread];
  std::memset(last, ' ', sizeof last);
  std::memcpy(last, bytes + whole_blocks * kBlockBytes - 1, rest + 1);
  std::uint64_t tail_keyed = 0;
  const BlockMarks last_marks{marks.cr + whole_blocks, marks.answer + whole_blocks,
                              marks.key + whole_blocks, &tail_keyed};
  const BlockRun tail = Mark(last + 1, 1, last_marks);
  if (query_.key) {
    std::uint64_t& keyed = marks.keyed_blocks[whole_blocks / 64];
    keyed = (whole_blocks % 64 == 0 ? 0 : keyed) | (tail_keyed & 1) << (whole_blocks % 64);
  }
  const std::size_t plain =
      tail.plain_blocks == 1 ? size : whole_blocks * kBlockBytes + LowestBit(tail.not_plain);
  return {plain, whole_blocks + 1, run.crs + tail.crs};
}

}  // namespace korva
