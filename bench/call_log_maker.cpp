/*
 * Builds a log line by line and counts the lines a reader must find as it makes them, so the
 * expected tally never depends on parsing the text. One generator seeded from the options supplies
 * every draw, so an added or dropped draw changes what follows. Lines gather in a buffer that goes
 * to the callback at 64 KiB, with any remainder sent after the loop.
 */
#include "call_log_maker.h"

#include <cstdio>

namespace korva::bench {
namespace {

// A small, fast generator with the same sequence on every host.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

 private:
  std::uint64_t state_;
};

const char* const kCallers[] = {"JOHN SMITH",   "SYSOP",        "MARY JONES",   "DARK AVENGER",
                                "BOB O'BRIEN",  "THE WANDERER", "ALICE COOPER", "NEW USER",
                                "PETE SAMPRAS", "ZAPHOD"};
const char* const kSpeeds[] = {"300", "1200", "2400", "9600", "14400", "19200", "28800"};
const char* const kOtherEvents[] = {"RING",         "BUSY",   "NO CARRIER", "LOGOFF",
                                    "DOWNLOAD ZIP", "UPLOAD", "TIME LIMIT", "answer"};
const char* const kAnsweredEvents[] = {"ANSWER", "NO ANSWER", "ANSWERED"};

// The share is drawn in millionths, so that a log of years can have a tiny today.
constexpr unsigned kShareScale = 1000000;

std::string DateField(int month, int day) {
  char field[16];
  std::snprintf(field, sizeof field, "%2d-%02d", month, day);
  return field;
}

}  // namespace

TrueTally MakeCallLog(const LogOptions& options,
                      const std::function<void(const std::string& piece)>& write) {
  SplitMix random(options.seed);
  // Adding 0.5 rounds to the nearest whole count: 20 percent gives 200000 of the million draws,
  // and 100 percent gives all of them.
  const auto today_draws = static_cast<unsigned>(options.today_share / 100 * kShareScale + 0.5);
  TrueTally tally{};
  std::string buffer;
  std::uint64_t written = 0;
  while (written < options.bytes) {
    const bool of_today = random.Below(kShareScale) < today_draws;
    int month = options.month;
    int day = options.day;
    // Redraws until the date differs from today's, since a chance match would read as today's yet
    // go uncounted.
    while (!of_today && month == options.month && day == options.day) {
      month = 1 + static_cast<int>(random.Below(12));
      day = 1 + static_cast<int>(random.Below(28));
    }
    const int hour = static_cast<int>(random.Below(24));
    char head[32];
    std::snprintf(head, sizeof head, "%s %02d:%02u", DateField(month, day).c_str(), hour,
                  random.Below(60));
    const bool answered_event = random.Below(3) == 0;
    const char* event =
        answered_event ? kAnsweredEvents[random.Below(3)] : kOtherEvents[random.Below(8)];
    std::string rest = " Node " + std::to_string(1 + random.Below(4)) + " " + event + " " +
                       kCallers[random.Below(10)] + " at " + kSpeeds[random.Below(7)] + " baud";
    // Padding to at least 100 bytes first means the resize below only cuts and never fills with
    // zero bytes.
    while (rest.size() < 100) {
      rest += " ......";
    }
    // 30 to 100 bytes after the time; the event always stands within the first 30.
    rest.resize(30 + random.Below(71));
    std::string line = head + rest;
    // "NO ANSWER" counts too, as it contains "ANSWER"; an answered line at 00:30 is written but
    // not counted, because the tally starts at hour 1.
    if (of_today && answered_event && hour >= 1) {
      ++tally[static_cast<std::size_t>(hour)];
    }
    line += "\r\n";
    buffer += line;
    written += line.size();
    if (buffer.size() >= (1 << 16)) {
      write(buffer);
      buffer.clear();
    }
  }
  if (!buffer.empty()) {
    write(buffer);
  }
  return tally;
}

}  // namespace korva::bench
