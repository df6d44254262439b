#pragma once

// What korva reads a board's call log by: where the log lies, the key that marks a
// line of today, and the hour an answered line records.

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

// LogDirectory + "\gt.log": the call log's DOS path.
Text CallLogPath(const Text& log_directory);

// The five characters a line of today holds: month, hyphen, day, each two digits,
// with a space in place of the month's leading zero (5 March gives " 3-05").
Text DayKey(CalendarDay today);

// The hour an answered line records, from its columns 7 and 8; 0 when it is not a
// whole 1 to 24 and so counts nowhere.
int HourOfAnsweredLine(const Text& line);

// What the run warns of when the call log at `shown_path` holds LFs and no CR at all:
// what it was read as, and the fix.
Text LineFeedsAloneWarning(const Text& shown_path);

// A line that holds this word records an answered call.
inline const Text kAnswered = "ANSWER";

// Columns 1 to 8 of a line: all that its hour is read from.
constexpr std::size_t kHeadBytes = 8;

// The hour values counted: 1 to this.
constexpr unsigned kHoursCounted = 24;

// What the first byte of the hour field makes of the second, by NumericValue's rule
// (the hour value is then counted only where it is 1 to 24):
// - a digit d: a digit e after it gives 10d + e, anything else d;
// - a blank or a plus sign, which the number reads past: a digit e gives e, anything
//   else nothing;
// - an ampersand: an octal digit e gives e (a sign, H or O after it leaves no digit);
// - anything else gives nothing (a minus sign, a point, a letter: 0, a value below
//   0, a fraction or no digit at all).
struct HourLead {
  std::uint8_t tens = 0;     // what a digit after it adds to
  std::uint8_t alone = 0;    // the value when no digit it takes follows
  std::uint8_t accepts = 0;  // a digit e goes on with it when e is below this
};

constexpr std::array<HourLead, 256> HourLeads() {
  std::array<HourLead, 256> leads{};
  for (unsigned digit = 0; digit < 10; ++digit) {
    leads['0' + digit] = {static_cast<std::uint8_t>(10 * digit), static_cast<std::uint8_t>(digit),
                          10};
  }
  for (const unsigned char passed : {' ', '\t', '\n', '\r', '+'}) {
    leads[passed].accepts = 10;
  }
  leads['&'].accepts = 8;
  return leads;
}

inline constexpr std::array<HourLead, 256> kHourLeads = HourLeads();

// The hour, 0 for none, of a line whose columns 7 and 8 hold `first` and `second`:
// what HourOfAnsweredLine gives, for every pair of bytes, without a branch. A line of
// 7 bytes gives its hour with any `second` that is no digit (its CR, say).
inline int HourOfField(unsigned char first, unsigned char second) {
  const HourLead& lead = kHourLeads[first];
  const unsigned digit = static_cast<unsigned>(second) - unsigned{'0'};
  // Masks rather than a choice, which the compiler may make a branch.
  const unsigned goes_on = 0u - static_cast<unsigned>(digit < lead.accepts);
  const unsigned value = ((lead.tens + digit) & goes_on) | (lead.alone & ~goes_on);
  return static_cast<int>(value & (0u - static_cast<unsigned>(value - 1 < kHoursCounted)));
}

// HourOfAnsweredLine of the line whose first `length` bytes stand at `line`; only the
// first kHeadBytes of them are looked at.
inline int HourOfLineStart(const char* line, std::size_t length) {
  constexpr unsigned char kNoDigit = ' ';
  return length < kHeadBytes - 1
             ? 0
             : HourOfField(static_cast<unsigned char>(line[6]),
                           length >= kHeadBytes ? static_cast<unsigned char>(line[7]) : kNoDigit);
}

}  // namespace korva
