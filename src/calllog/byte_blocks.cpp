#include "calllog/byte_blocks.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "calllog/line_tally.h"
#include "calllog/log_format.h"
#include "text/line_rule.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORVA_X86 1
#include <immintrin.h>
#endif

namespace korva {
namespace {

using Needles = BlockClassifier::Needles;

// What a kernel finds in one block before "ANSWER" is looked for.
struct BlockBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t key = 0;
  bool odd = false;  // a byte 0 or 26
};

// Why a sweep stopped before the blocks it was given ran out.
enum class Stop { kNot, kOddByte, kLastLine };

// Where a sweep stands: its next block, that block's place in the log, and the
// tally's carry, held in registers while it runs.
struct SweepState {
  const char* bytes;
  const char* end;
  std::uint64_t position;
  LineTally::Carry carry;
};

#define KORVA_INLINE __attribute__((always_inline)) inline

// Blocks that hold no line of today, each taken at once, up to one that may.
template <bool kFastCount, class Kernel>
KORVA_INLINE Stop SweepQuietBlocks(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  for (; sweep.bytes != sweep.end; sweep.bytes += kBlockBytes, sweep.position += kBlockBytes) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    if (bits.odd) {
      return Stop::kOddByte;
    }
    if (tally.MayHoldLineOfToday(sweep.carry, bits.key, sweep.position)) {
      break;
    }
    const LineTally::Endings endings = LineTally::EndingsOf(sweep.carry, bits.cr, bits.lf);
    if (!tally.TakeQuietBlock<kFastCount>(sweep.carry, endings, sweep.position)) {
      return Stop::kLastLine;
    }
  }
  return Stop::kNot;
}

// Blocks that may hold a line of today, marked for "ANSWER" where it is wanted, up to
// one that holds none.
template <bool kFastCount, class Kernel>
KORVA_INLINE Stop SweepMarkedBlocks(const Kernel& kernel, LineTally& tally, SweepState& sweep) {
  for (; sweep.bytes != sweep.end; sweep.bytes += kBlockBytes, sweep.position += kBlockBytes) {
    const BlockBits bits = kernel.Classify(sweep.bytes);
    if (bits.odd) {
      return Stop::kOddByte;
    }
    if (!tally.MayHoldLineOfToday(sweep.carry, bits.key, sweep.position)) {
      break;
    }
    const bool answers_marked = LineTally::WantsAnswers(sweep.carry, bits.cr);
    std::uint64_t answer = 0;
    if (answers_marked) {
      tally.AnswersUpTo(sweep.carry, sweep.position);
      answer = kernel.Answers(sweep.bytes);
    }
    if (tally.GoesOnWithLongLine(sweep.carry, bits.cr, sweep.position)) {
      LineTally::TakeLongLineBlock(sweep.carry, bits.lf, bits.key, answer, answers_marked,
                                   sweep.position);
      continue;
    }
    const LineTally::Endings endings = LineTally::EndingsOf(sweep.carry, bits.cr, bits.lf);
    if (!tally.TakeMarkedBlock<kFastCount>(sweep.carry, endings, bits.key, answer, answers_marked,
                                           sweep.position)) {
      return Stop::kLastLine;
    }
  }
  return Stop::kNot;
}

// The sweep every kernel shares: the kernel's Classify marks a block, its Answers the
// ends of "ANSWER", and each block goes to the tally while its marks are still in
// registers. Blocks without a line of today and blocks with one take loops of their
// own, each built for what it does. Inlined into each kernel's own function, so that
// it is built for that kernel's instructions.
template <bool kFastCount, class Kernel>
KORVA_INLINE SweptBlocks SweepWith(const Kernel& kernel, const char* bytes, std::size_t blocks,
                                   std::uint64_t position, LineTally& tally) {
  SweepState sweep{bytes, bytes + blocks * kBlockBytes, position, tally.TakeCarry()};
  Stop stop = Stop::kNot;
  while (sweep.bytes != sweep.end && stop == Stop::kNot) {
    stop = SweepQuietBlocks<kFastCount>(kernel, tally, sweep);
    if (stop == Stop::kNot) {
      stop = SweepMarkedBlocks<kFastCount>(kernel, tally, sweep);
    }
  }
  tally.PutCarry(sweep.carry);
  // The block that holds the plan's last line was taken; one with a byte 0 or 26 not.
  const std::size_t taken = static_cast<std::size_t>(sweep.bytes - bytes) / kBlockBytes;
  return {stop == Stop::kLastLine ? taken + 1 : taken, stop == Stop::kOddByte};
}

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
  const Needles& needles;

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

  std::uint64_t Answers(const char* bytes) const {
    std::uint64_t answer = 0;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      answer |= EndsAt(at + i, needles.answer, sizeof needles.answer) ? Bit(i) : 0;
    }
    return answer;
  }
};

SweptBlocks SweepBytewise(const char* bytes, std::size_t blocks, std::uint64_t position,
                          const Needles& needles, LineTally& tally) {
  return SweepWith<false>(BytewiseKernel{needles}, bytes, blocks, position, tally);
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
  explicit PortableVectorKernel(const Needles& needles) {
    std::transform(needles.key, std::end(needles.key), key, Splat16);
    std::transform(needles.answer, std::end(needles.answer), answer, Splat16);
  }

  BlockBits Classify(const char* bytes) const {
    BlockBits bits;
    Flags16 odd = {};
    for (int part = 0; part < 4; ++part) {
      const char* at = bytes + 16 * part;
      const Bytes16 here = Load16(at);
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
  Bytes16 key[sizeof Needles{}.key];
  Bytes16 answer[sizeof Needles{}.answer];
};

SweptBlocks SweepPortableVector(const char* bytes, std::size_t blocks, std::uint64_t position,
                                const Needles& needles, LineTally& tally) {
  return SweepWith<false>(PortableVectorKernel(needles), bytes, blocks, position, tally);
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
  KORVA_AVX2 explicit Avx2Kernel(const Needles& needles) {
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

  __m256i key[sizeof Needles{}.key];
  __m256i answer[sizeof Needles{}.answer];
};

KORVA_AVX2 SweptBlocks SweepAvx2(const char* bytes, std::size_t blocks, std::uint64_t position,
                                 const Needles& needles, LineTally& tally) {
  return SweepWith<true>(Avx2Kernel(needles), bytes, blocks, position, tally);
}

bool MachineHasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

#endif

}  // namespace

BlockClassifier::BlockClassifier(BlockKernel kernel, const Text& key) : sweep_(&SweepBytewise) {
  assert(key.size() == sizeof needles_.key && std::none_of(key.begin(), key.end(), IsRuleByte));
  std::memcpy(needles_.key, key.data(), sizeof needles_.key);
  std::memcpy(needles_.answer, kAnswered.data(), sizeof needles_.answer);
#if defined(__GNUC__)
  if (kernel != BlockKernel::kBytewise) {
    sweep_ = &SweepPortableVector;
  }
#endif
#if defined(KORVA_X86)
  if (kernel == BlockKernel::kWidest && MachineHasAvx2()) {
    sweep_ = &SweepAvx2;
  }
#endif
  (void)kernel;
}

SweptBlocks BlockClassifier::Sweep(const char* bytes, std::size_t blocks, std::uint64_t position,
                                   LineTally& tally) const {
  return sweep_(bytes, blocks, position, needles_, tally);
}

}  // namespace korva
