#pragma once

// What one pass over the call log is asked to do, and what it gives back.

#include <array>
#include <cstdint>

#include "text/text.h"

namespace korva {

// What one pass does with the lines it reads.
struct PassPlan {
  // Lines taken at most; the pass stops reading after the last of them.
  std::uint64_t line_limit = UINT64_MAX;
  // Lines holding the key are lines of today.
  Text key;
  // Lines of today taken into account, at most; later ones are left out.
  std::uint64_t most_lines_of_today = UINT64_MAX;
  // Whether the answered lines among those of today are tallied by their hour.
  bool tally_answered = false;

  // Whether the plan takes every line and every line of today, and tallies them: the
  // one read's plan, whose blocks are counted from their marks alone.
  bool HasNoLimits() const {
    return line_limit == UINT64_MAX && most_lines_of_today == UINT64_MAX && tally_answered;
  }
};

// How a pass ended: what tells whether a later open finds the log it read.
enum class PassEnd {
  kLastLine,       // the plan's last line was taken
  kEndOfFileByte,  // a byte 26 ended the input
  kAtLineStart,    // the physical end, right after a line's ending
  kInLine,         // the physical end, in a line that a longer log would go on with
};

struct PassCounts {
  std::uint64_t lines = 0;
  std::uint64_t lines_of_today = 0;
  std::array<std::uint64_t, 24> answered_by_hour{};
  // How far into the log the pass read (ByteSource::BytesPassed): bytes 0, holes and
  // bytes after a byte 26 included.
  std::uint64_t bytes_passed = 0;
  PassEnd end = PassEnd::kAtLineStart;
  // Whether the visible bytes read held any CR, and any LF: a log that holds LFs and
  // no CR at all was written with another system's line ends.
  bool held_cr = false;
  bool held_lf = false;
};

}  // namespace korva
