// Writes a realistic call log to standard output, the same bytes for the same
// arguments, and prints the tally korva must find in it on standard error.
//
//   make_call_log [--bytes N] [--today-share PERCENT] [--seed S] [--date MM-DD]
//
// Lines are "MM-DD HH:MM" (a space in place of the month's leading zero) and 30 to 100
// bytes of nodes, callers, speeds and events, ended by CR LF. Lines of today hold
// "ANSWER", "NO ANSWER", "ANSWERED", a lower-case "answer" or no such word.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct Options {
  std::uint64_t bytes = 64 * 1024;
  unsigned today_share = 20;  // percent of the lines
  std::uint64_t seed = 1;
  int month = 0;  // 0: today's local date
  int day = 0;
};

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

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* name = argv[i];
    const char* value = argv[i + 1];
    if (std::strcmp(name, "--bytes") == 0) {
      options.bytes = std::strtoull(value, nullptr, 10);
    } else if (std::strcmp(name, "--today-share") == 0) {
      options.today_share = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    } else if (std::strcmp(name, "--seed") == 0) {
      options.seed = std::strtoull(value, nullptr, 10);
    } else if (std::strcmp(name, "--date") == 0 &&
               std::sscanf(value, "%d-%d", &options.month, &options.day) == 2) {
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && options.today_share <= 100;
}

void FillInToday(Options& options) {
  if (options.month != 0) {
    return;
  }
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  options.month = local->tm_mon + 1;
  options.day = local->tm_mday;
}

std::string DateField(int month, int day) {
  char field[16];
  std::snprintf(field, sizeof field, "%2d-%02d", month, day);
  return field;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: make_call_log [--bytes N] [--today-share PERCENT] [--seed S] "
                 "[--date MM-DD]\n");
    return 2;
  }
  FillInToday(options);
  SplitMix random(options.seed);
  const std::string today = DateField(options.month, options.day);
  std::array<std::uint64_t, 25> tally{};
  std::string buffer;
  std::uint64_t written = 0;
  while (written < options.bytes) {
    const bool of_today = random.Below(100) < options.today_share;
    int month = options.month;
    int day = options.day;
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
    while (rest.size() < 100) {
      rest += " ......";
    }
    // 30 to 100 bytes after the time; the event always stands within the first 30.
    rest.resize(30 + random.Below(71));
    std::string line = head + rest;
    if (of_today && answered_event && hour >= 1) {
      ++tally[static_cast<std::size_t>(hour)];
    }
    line += "\r\n";
    buffer += line;
    written += line.size();
    if (buffer.size() >= (1 << 16)) {
      std::fwrite(buffer.data(), 1, buffer.size(), stdout);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), stdout);
  for (int hour = 1; hour <= 24; ++hour) {
    std::fprintf(stderr, "%d %llu\n", hour, static_cast<unsigned long long>(tally[hour]));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
