#pragma once

// The log is judged in blocks of 64 bytes, each marked by words of 64 bits, bit i for
// byte i of the block.

#include <cassert>
#include <cstddef>
#include <cstdint>

// What a sweep over blocks calls for each block is built into it, whatever the
// compiler would weigh: a call would cost more than the block.
#define KORVA_INLINE __attribute__((always_inline)) inline

namespace korva {

constexpr std::size_t kBlockBytes = 64;
// The day key and "ANSWER" are marked where they end, so a block is read from this
// many bytes before it: those bytes must be the visible bytes before the block, or,
// before the first byte of the log, bytes that neither word holds.
constexpr std::size_t kLookBack = 8;

inline std::uint64_t Bit(std::size_t index) {
  return std::uint64_t{1} << index;
}

// The bits below `index`, which may be 64 (all of them).
inline std::uint64_t BitsBelow(std::size_t index) {
  return index >= 64 ? ~std::uint64_t{0} : Bit(index) - 1;
}

// The builtins leave a word of no bits undefined, and the position they would give is
// whatever the instruction happens to leave: every caller has a bit set.
inline std::size_t LowestBit(std::uint64_t word) {
  assert(word != 0);
  return static_cast<std::size_t>(__builtin_ctzll(word));
}

inline std::size_t HighestBit(std::uint64_t word) {
  assert(word != 0);
  return 63 - static_cast<std::size_t>(__builtin_clzll(word));
}

// One past the highest bit set in `word`, for a word whose bit 0 stands for byte
// `position`: where what that bit marks ends. Only a word with a bit set gives a
// meaningful place, but any word gives one without a branch.
inline std::uint64_t PastHighestBit(std::uint64_t word, std::uint64_t position) {
  return position + 64 - static_cast<std::uint64_t>(__builtin_clzll(word | 1));
}

// `if_true` when `condition` holds, else `if_false`, computed rather than branched to:
// where the condition changes from one block to the next at random, a branch would
// be guessed wrong half the time.
inline std::uint64_t BranchlessChoice(bool condition, std::uint64_t if_true,
                                      std::uint64_t if_false) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
  return if_false ^ ((if_false ^ if_true) & mask);
}

// The number of bits set. Where the machine is known to count them in one instruction
// (kFast), the compiler's builtin becomes that instruction; elsewhere the builtin may
// be a call, and adding up bits in halves is quicker.
template <bool kFast = false>
inline std::uint64_t BitsSet(std::uint64_t word) {
  if (kFast) {
    return static_cast<std::uint64_t>(__builtin_popcountll(word));
  }
  word -= (word >> 1) & 0x5555555555555555ULL;
  word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (word * 0x0101010101010101ULL) >> 56;
}

}  // namespace korva
