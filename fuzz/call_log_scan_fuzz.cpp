// The whole call-log scan over any log bytes and any date, through its file-opening
// seam, with the scan's reads of any size and each block kernel. A log that stays the same through
// the three passes must give the tally of a one-pass count over the plain reading of its lines. A
// log that changes between the passes (cut short, grown, or rewritten with other lines) must make
// the scan fail exactly when a later pass finds fewer lines than the first, and otherwise tally no
// more calls than the second pass found lines of today.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "calllog/call_log_scan.h"
#include "calllog/log_pass.h"
#include "calllog/numeric_value.h"
#include "fuzz/fuzz_support.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace {

using korva::HourTally;

std::string KeyOfTheDay(int month, int day) {
  char key[8];
  std::snprintf(key, sizeof key, "%2d-%02d", month, day);
  return key;
}

int HourOf(const std::string& line) {
  const double value = korva::NumericValue(line.size() > 6 ? line.substr(6, 2) : "");
  return value >= 1 && value <= 24 && value == std::floor(value) ? static_cast<int>(value) : 0;
}

// Compared byte by byte, not by memcmp, whose every call libFuzzer would trace: these
// checks are not what it should learn from.
bool Holds(const std::string& line, const std::string& key) {
  return std::search(line.begin(), line.end(), key.begin(), key.end()) != line.end();
}

HourTally OnePassTally(const std::vector<std::string>& lines, const std::string& key) {
  HourTally tally;
  for (const std::string& line : lines) {
    if (Holds(line, key) && Holds(line, "ANSWER")) {
      if (const int hour = HourOf(line)) {
        ++tally.calls[static_cast<std::size_t>(hour - 1)];
      }
    }
  }
  return tally;
}

std::size_t LinesHolding(const std::vector<std::string>& lines, std::size_t first,
                         const std::string& key) {
  std::size_t holding = 0;
  for (std::size_t i = 0; i < first && i < lines.size(); ++i) {
    holding += Holds(lines[i], key) ? 1 : 0;
  }
  return holding;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva::fuzz::Choices choices(data, size);
  const int month = 1 + choices.Byte() % 12;
  const int day = 1 + choices.Byte() % 31;
  const int change = choices.Byte() % 5;
  const std::size_t chunk = choices.ReadSize();
  // The scan's own reads: a few bytes, so every line meets their edges, or as many as
  // its usual size takes of a log this short, all of it at once; and each way of
  // classifying blocks of the log. A buffer of the usual size itself, fresh for every
  // input, would cost the sanitizers more than the scan does.
  korva::ScanTuning tuning;
  const std::uint8_t buffer_pick = choices.Byte();
  tuning.kernel = static_cast<korva::BlockKernel>(choices.Byte() % 3);
  const std::string_view log = choices.Rest();
  tuning.buffer_bytes =
      buffer_pick < 128 ? 1 + buffer_pick % 100 : std::min(tuning.buffer_bytes, log.size() + 1);
  const std::string key = KeyOfTheDay(month, day);

  // What each pass finds: 0 the same log throughout; 1 cut short before pass 2;
  // 2 cut short before pass 3; 3 grown after pass 1; 4 rewritten before pass 3.
  const std::size_t half = log.size() / 2;
  std::string_view pass[3] = {log, log, log};
  if (change == 1) {
    pass[1] = pass[2] = log.substr(0, half);
  } else if (change == 2) {
    pass[2] = log.substr(0, half);
  } else if (change == 3) {
    pass[0] = log.substr(0, half);
  } else if (change == 4) {
    pass[0] = pass[1] = log.substr(0, half);
    pass[2] = log.substr(half);
  }
  std::size_t opened = 0;
  const korva::LogOpener open = [&](const std::string& path) {
    KORVA_FUZZ_CHECK(path == "logs\\gt.log");
    KORVA_FUZZ_CHECK(opened < 3);
    return std::make_unique<korva::testing::MemorySource>(
        korva::testing::MemorySource::Borrowing(pass[opened++], chunk));
  };

  // Two passes in a row mostly see the same bytes, which need reading only once.
  std::vector<std::string> read[3];
  const std::vector<std::string>* lines_of_pass[3];
  for (int i = 0; i < 3; ++i) {
    const bool as_before = i > 0 && pass[i] == pass[i - 1];
    if (!as_before) {
      read[i] = korva::fuzz::ReferenceLines(pass[i]);
    }
    lines_of_pass[i] = as_before ? lines_of_pass[i - 1] : &read[i];
  }
  const std::vector<std::string>& lines = *lines_of_pass[0];
  const std::size_t counted = lines.size();
  const bool shorter_later =
      lines_of_pass[1]->size() < counted || lines_of_pass[2]->size() < counted;

  HourTally tally;
  try {
    tally = korva::ScanCallLog("logs", {month, day}, open, tuning);
  } catch (const korva::RunFailure&) {
    KORVA_FUZZ_CHECK(shorter_later);
    return 0;
  }
  KORVA_FUZZ_CHECK(!shorter_later);
  KORVA_FUZZ_CHECK(opened == 3);
  if (change == 0) {
    KORVA_FUZZ_CHECK(tally.calls == OnePassTally(lines, key).calls);
  }
  std::uint64_t calls = 0;
  for (const std::uint64_t hour_calls : tally.calls) {
    calls += hour_calls;
  }
  KORVA_FUZZ_CHECK(calls <= LinesHolding(*lines_of_pass[1], counted, key));
  return 0;
}
