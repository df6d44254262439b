// The whole call-log scan over any log bytes and any date, through its file-opening
// seam, with the scan's reads of any size and each block kernel, against the three
// passes read in the plainest way (every pass's lines cut by the reference reading of
// the line rule). The scan reads the log once and opens it again to see whether it
// stayed as it was read. For a log that stays the same, grows, is cut, is renamed
// over or is cut while the one read reads it, the scan must give exactly what the
// three passes give over the log as each open finds it, failing exactly when they
// would; for a log rewritten in place to the same size, which no open can tell from
// the log it was, what the one read found. The one read alone, over a log that stays
// the same, must count its lines and tell whether its visible bytes held any CR and
// any LF.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "calllog/call_log_scan.h"
#include "calllog/log_pass.h"
#include "calllog/numeric_value.h"
#include "calllog/scan_passes.h"
#include "fuzz/fuzz_support.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace {

using korva::HourTally;
using Lines = std::vector<std::string>;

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

// What the three passes give: pass 1 counts N lines of `first`, pass 2 counts today's
// lines T among the first N of `second`, pass 3 tallies the answered calls among the
// first T lines of today of the first N of `third`. A later pass with fewer than N
// lines fails.
struct PassesResult {
  bool fails = false;
  HourTally tally;
};

PassesResult ThreePasses(const Lines& first, const Lines& second, const Lines& third,
                         const std::string& key) {
  PassesResult result;
  const std::size_t lines = first.size();
  if (second.size() < lines || third.size() < lines) {
    result.fails = true;
    return result;
  }
  std::size_t lines_of_today = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    lines_of_today += Holds(second[i], key) ? 1 : 0;
  }
  std::size_t stored = 0;
  for (std::size_t i = 0; i < lines && stored < lines_of_today; ++i) {
    if (Holds(third[i], key)) {
      ++stored;
      if (Holds(third[i], "ANSWER")) {
        if (const int hour = HourOf(third[i])) {
          ++result.tally.calls[static_cast<std::size_t>(hour - 1)];
        }
      }
    }
  }
  return result;
}

// The log as one open finds it, which file it is, and the size the open reports.
struct LogAtOpen {
  std::string_view bytes;
  std::uint64_t file;
  std::uint64_t size_at_open;
};

// What the fuzzer's bytes choose: the date, how the log changes, the source's reads
// and the scan's own, and the log.
struct Run {
  int month;
  int day;
  int change;
  std::size_t chunk;
  korva::ScanTuning tuning;
  std::string_view log;
};

Run TakeRun(korva::fuzz::Choices& choices) {
  Run run;
  run.month = 1 + choices.Byte() % 12;
  run.day = 1 + choices.Byte() % 31;
  run.change = choices.Byte() % 6;
  run.chunk = choices.ReadSize();
  // The scan's own reads: a few bytes, so every line meets their edges, or as many as
  // its usual size takes of a log this short, all of it at once; each way of
  // classifying blocks of the log; and lines long from any length up to a thousand. A
  // buffer of the usual size itself, fresh for every input, would cost the sanitizers
  // more than the scan does.
  const std::uint8_t buffer_pick = choices.Byte();
  run.tuning.kernel =
      korva::kEveryBlockKernel[choices.Byte() % std::size(korva::kEveryBlockKernel)];
  // Lines count as long from a length that inputs this short reach.
  run.tuning.long_line_bytes = choices.Byte() * 4;
  run.log = choices.Rest();
  run.tuning.buffer_bytes = buffer_pick < 128
                                ? 1 + buffer_pick % 100
                                : std::min(run.tuning.buffer_bytes, run.log.size() + 1);
  return run;
}

// What each open finds: 0 the same log throughout; 1 cut after the one read; 2
// another file renamed over it after the one read, cut for pass 3; 3 grown after the
// one read; 4 rewritten in place to the same size (`reversed`, the log's bytes
// backwards); 5 cut while the one read reads it.
void FillOpens(int change, std::string_view log, std::string_view reversed, LogAtOpen (&opens)[3]) {
  const std::string_view first_half = log.substr(0, log.size() / 2);
  const std::string_view second_half = log.substr(log.size() / 2);
  for (LogAtOpen& open : opens) {
    open = {log, 1, log.size()};
  }
  if (change == 1) {
    opens[1] = opens[2] = {first_half, 1, first_half.size()};
  } else if (change == 2) {
    opens[1] = {second_half, 2, second_half.size()};
    opens[2] = {second_half.substr(0, second_half.size() / 2), 2, second_half.size() / 2};
  } else if (change == 3) {
    opens[0] = {first_half, 1, first_half.size()};
  } else if (change == 4) {
    opens[1] = opens[2] = {reversed, 1, reversed.size()};
  } else if (change == 5) {
    opens[0] = opens[1] = opens[2] = {first_half, 1, first_half.size()};
    opens[0].size_at_open = log.size() + 1;
  }
}

// The one read alone counts the lines the reference reading cuts, and tells whether
// the visible bytes held any CR and any LF.
void CheckOneRead(const Run& run, std::size_t lines) {
  auto source = korva::testing::MemorySource::Borrowing(run.log, run.chunk);
  const korva::PassCounts one_read =
      korva::ReadLogPass(source, korva::OneReadPlan({run.month, run.day}), run.tuning);
  const std::string_view visible = run.log.substr(0, run.log.find('\x1A'));
  KORVA_FUZZ_CHECK(one_read.lines == lines);
  KORVA_FUZZ_CHECK(one_read.held_cr == (visible.find('\r') != std::string_view::npos));
  KORVA_FUZZ_CHECK(one_read.held_lf == (visible.find('\n') != std::string_view::npos));
}

// The lines of each open; two opens in a row mostly find the same bytes, which need
// cutting only once.
struct LinesOfOpens {
  explicit LinesOfOpens(const LogAtOpen (&opens)[3]) {
    for (int i = 0; i < 3; ++i) {
      const bool as_before = i > 0 && opens[i].bytes == opens[i - 1].bytes;
      if (!as_before) {
        read[i] = korva::fuzz::ReferenceLines(opens[i].bytes);
      }
      of_open[i] = as_before ? of_open[i - 1] : &read[i];
    }
  }

  Lines read[3];
  const Lines* of_open[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva::fuzz::Choices choices(data, size);
  const Run run = TakeRun(choices);
  const std::string key = KeyOfTheDay(run.month, run.day);
  const std::string reversed(run.log.rbegin(), run.log.rend());
  LogAtOpen opens[3];
  FillOpens(run.change, run.log, reversed, opens);
  std::size_t opened = 0;
  const korva::LogOpener open = [&](const std::string& path) {
    KORVA_FUZZ_CHECK(path == "logs\\gt.log");
    KORVA_FUZZ_CHECK(opened < 3);
    const LogAtOpen& at = opens[opened++];
    auto source = std::make_unique<korva::testing::MemorySource>(
        korva::testing::MemorySource::Borrowing(at.bytes, run.chunk));
    source->AsFile(at.file, at.size_at_open);
    return source;
  };

  const LinesOfOpens lines(opens);
  const Lines* const* of = lines.of_open;
  const PassesResult expected = run.change == 4 ? ThreePasses(*of[0], *of[0], *of[0], key)
                                                : ThreePasses(*of[0], *of[1], *of[2], key);
  if (run.change == 0) {
    CheckOneRead(run, of[0]->size());
  }

  HourTally tally;
  try {
    tally = korva::ScanCallLog("logs", {run.month, run.day}, open, run.tuning).tally;
  } catch (const korva::RunFailure&) {
    KORVA_FUZZ_CHECK(expected.fails);
    return 0;
  }
  KORVA_FUZZ_CHECK(!expected.fails);
  KORVA_FUZZ_CHECK(opened >= 2);
  KORVA_FUZZ_CHECK(tally.calls == expected.tally.calls);
  return 0;
}
