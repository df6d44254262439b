#pragma once

// The few end-to-end cases whose rules belong to one kind of host are marked with the
// hosts they hold on; every other case expects the same bytes everywhere.

namespace korva::testing {

enum class Hosts { kBoth, kPosixOnly, kWindowsOnly };

#ifdef _WIN32
inline constexpr bool kWindowsHost = true;
#else
inline constexpr bool kWindowsHost = false;
#endif

constexpr bool RunsHere(Hosts hosts) {
  return hosts == Hosts::kBoth || (hosts == Hosts::kWindowsOnly) == kWindowsHost;
}

}  // namespace korva::testing
