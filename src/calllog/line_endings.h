#pragma once

// The line rule said in the marks of a block: CRs and LFs that stand side by side,
// alternating, form a run; a run that begins with a CR is line endings only (each CR
// ends a line, each LF belongs to the CR before it), and a run that begins with an LF
// is part of the line (its LF is one of the line's own, and a CR right after such an
// LF stays in the line). So every byte of a run is judged by the first byte of its
// run, which an addition carries along the run as far as it goes, across blocks too.

#include <cstdint>

#include "calllog/block_bits.h"

namespace korva {

// What the endings of a block need of the block before: whether its last byte was a
// CR, an LF, and part of a line ending (each 0 or 1).
struct EndingCarry {
  std::uint64_t last_cr = 0;
  std::uint64_t last_lf = 0;
  std::uint64_t last_ending = 0;
};

// Where the lines of a block end: the bytes of line endings (a CR that ends a line,
// and an LF that belongs to it), and the CRs among them.
struct Endings {
  std::uint64_t ending;
  std::uint64_t line_ends;
};

// The endings of the block whose CRs and LFs are given; the carry takes them on.
KORVA_INLINE Endings EndingsOf(EndingCarry& carry, std::uint64_t cr, std::uint64_t lf) {
  // A CR or LF that follows the other kind goes on with its run; any other begins
  // one. The runs that begin with a CR are carried along by adding: a bit added at
  // the foot of a run of ones turns them all over, up to the first zero past them.
  const std::uint64_t goes_on = (cr & (lf << 1 | carry.last_lf)) | (lf & (cr << 1 | carry.last_cr));
  const std::uint64_t begins_with_cr = cr & ~goes_on;
  const std::uint64_t carried = goes_on + (begins_with_cr << 1) + carry.last_ending;
  const std::uint64_t ending = ((carried ^ goes_on) & goes_on) | begins_with_cr;
  carry.last_cr = cr >> 63;
  carry.last_lf = lf >> 63;
  carry.last_ending = ending >> 63;
  return {ending, cr & ending};
}

// Where the marks of a block reach: each mark, and one carried in from the line that
// began in a block before, runs up through the bytes that end no line to the next
// line end, whose bit it sets in `line_ends_reached`. Gives whether one ran out of
// the block, on into the line in progress. The sum does it for every mark at once.
KORVA_INLINE bool MarksReachLineEnds(std::uint64_t line_ends, std::uint64_t marks, bool carried_in,
                                     std::uint64_t& line_ends_reached) {
  const std::uint64_t not_line_ends = ~line_ends;
  std::uint64_t sum = 0;
  const bool out_of_marks = __builtin_add_overflow(not_line_ends, marks, &sum);
  const bool out_of_carry = __builtin_add_overflow(sum, std::uint64_t{carried_in}, &sum);
  line_ends_reached = sum & line_ends;
  return out_of_marks || out_of_carry;
}

}  // namespace korva
