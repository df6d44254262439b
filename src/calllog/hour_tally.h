#pragma once

// What the scan of the call log gives the graphs: nothing of how it was read.

#include <array>
#include <cstdint>

namespace korva {

// Today's answered calls, counted by the hour value 1 to 24 read from the call log.
struct HourTally {
  std::array<std::uint64_t, 24> calls{};

  std::uint64_t Calls(int hour) const { return calls[static_cast<std::size_t>(hour - 1)]; }
};

}  // namespace korva
