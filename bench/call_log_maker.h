#pragma once

// Realistic call logs, the same bytes for the same options on every host, and the
// tally korva must find in them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace korva::bench {

struct LogOptions {
  std::uint64_t bytes = 64 * 1024;
  double today_share = 20;  // percent of the lines that are of today
  std::uint64_t seed = 1;
  int month = 12;
  int day = 25;
};

// Answered lines of today by hour 1 to 24 (index 0 unused).
using TrueTally = std::array<std::uint64_t, 25>;

// Hands the log out in pieces of about 64 KiB. Lines are "MM-DD HH:MM" (a space in
// place of the month's leading zero) and 30 to 100 bytes of nodes, callers, speeds and
// events, ended by CR LF; lines of today hold "ANSWER", "NO ANSWER", "ANSWERED", a
// lower-case "answer" or no such word.
TrueTally MakeCallLog(const LogOptions& options,
                      const std::function<void(const std::string& piece)>& write);

}  // namespace korva::bench
