// Writes a realistic call log to standard output, the same bytes for the same
// arguments, and prints the tally korva must find in it on standard error.
//
//   make_call_log [--bytes N] [--today-share PERCENT] [--seed S] [--date MM-DD]
//
// PERCENT may have decimals (0.01 makes one line in ten thousand a line of today).
// Without --date the lines of today are of the host's local date.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "call_log_maker.h"

namespace {

using korva::bench::LogOptions;

bool ParseOptions(int argc, char** argv, LogOptions& options) {
  bool dated = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* name = argv[i];
    const char* value = argv[i + 1];
    if (std::strcmp(name, "--bytes") == 0) {
      options.bytes = std::strtoull(value, nullptr, 10);
    } else if (std::strcmp(name, "--today-share") == 0) {
      options.today_share = std::strtod(value, nullptr);
    } else if (std::strcmp(name, "--seed") == 0) {
      options.seed = std::strtoull(value, nullptr, 10);
    } else if (std::strcmp(name, "--date") == 0 &&
               std::sscanf(value, "%d-%d", &options.month, &options.day) == 2) {
      dated = true;
    } else {
      return false;
    }
  }
  if (!dated) {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    options.month = local->tm_mon + 1;
    options.day = local->tm_mday;
  }
  return argc % 2 == 1 && options.today_share >= 0 && options.today_share <= 100;
}

}  // namespace

int main(int argc, char** argv) {
  LogOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: make_call_log [--bytes N] [--today-share PERCENT] [--seed S] "
                 "[--date MM-DD]\n");
    return 2;
  }
  bool written = true;
  const korva::bench::TrueTally tally =
      korva::bench::MakeCallLog(options, [&written](const std::string& piece) {
        written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
      });
  for (int hour = 1; hour <= 24; ++hour) {
    std::fprintf(stderr, "%d %llu\n", hour, static_cast<unsigned long long>(tally[hour]));
  }
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}
