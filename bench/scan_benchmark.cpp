// How fast the call-log scan reads a realistic log held in memory, in MB/s of log, for
// every block kernel: the one read, and passes 2 and 3 as they follow it on a log that
// changed; and the whole scan of that log, of a log of years and of one whose every
// line is of today. The log is copied out in 256 KiB reads, as the host's read() would
// give it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "call_log_maker.h"
#include "calllog/call_log_scan.h"
#include "calllog/log_pass.h"
#include "calllog/scan_passes.h"
#include "support/memory_files.h"

namespace {

using korva::BlockKernel;
using korva::PassPlan;
using korva::ScanTuning;
using korva::testing::MemorySource;

// 8 MiB, in the cache, so that the scan rather than memory is timed.
std::string MadeLog(double today_share) {
  korva::bench::LogOptions options;
  options.bytes = 8 << 20;
  options.today_share = today_share;
  options.month = 12;
  options.day = 22;
  std::string bytes;
  korva::bench::MakeCallLog(options, [&bytes](const std::string& piece) { bytes += piece; });
  return bytes;
}

const std::string& RealisticLog() {
  static const std::string log = MadeLog(2);
  return log;
}

// A log of years, as the whole-run benchmark's: one line in ten thousand of today.
const std::string& LogOfYears() {
  static const std::string log = MadeLog(0.01);
  return log;
}

// A log whose every line is of today.
const std::string& AllOfTodayLog() {
  static const std::string log = MadeLog(100);
  return log;
}

ScanTuning TuningOf(const benchmark::State& state) {
  ScanTuning tuning;
  tuning.kernel = static_cast<BlockKernel>(state.range(0));
  return tuning;
}

void ReportRate(benchmark::State& state, std::size_t log_bytes) {
  const double bytes = static_cast<double>(log_bytes);
  state.counters["MB/s"] =
      benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  // As BlockKernel names them; one the machine lacks runs the widest below it.
  const char* const names[] = {"widest kernel", "AVX-512", "AVX2", "portable vectors",
                               "byte by byte"};
  state.SetLabel(names[state.range(0)]);
}

// The plan of `pass` as the scan makes it, from what the one read counted.
PassPlan PlanOfPass(int pass, const korva::PassCounts& one_read) {
  constexpr korva::CalendarDay kToday{12, 22};
  return pass == 1   ? korva::OneReadPlan(kToday)
         : pass == 2 ? korva::TodayCountPlan(one_read.lines, kToday)
                     : korva::TallyPlan(one_read.lines, kToday, one_read.lines_of_today);
}

void BM_Pass(benchmark::State& state, int pass) {
  const std::string& log = RealisticLog();
  auto reading = MemorySource::Borrowing(log);
  const korva::PassCounts one_read =
      korva::ReadLogPass(reading, korva::OneReadPlan({12, 22}), ScanTuning{});
  const PassPlan plan = PlanOfPass(pass, one_read);
  const ScanTuning tuning = TuningOf(state);
  for (auto _ : state) {
    auto source = MemorySource::Borrowing(log);
    benchmark::DoNotOptimize(korva::ReadLogPass(source, plan, tuning));
  }
  ReportRate(state, log.size());
}

void BM_ScanCallLog(benchmark::State& state, const std::string& (*log_of)()) {
  const std::string& log = log_of();
  const ScanTuning tuning = TuningOf(state);
  const korva::LogOpener open = [&log](const std::string&) {
    return std::make_unique<MemorySource>(MemorySource::Borrowing(log));
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(korva::ScanCallLog("logs", {12, 22}, open, tuning).tally);
  }
  ReportRate(state, log.size());
}

BENCHMARK_CAPTURE(BM_Pass, one_read, 1)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pass, pass_2_today, 2)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pass, pass_3_tally, 3)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanCallLog, realistic, &RealisticLog)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanCallLog, years, &LogOfYears)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanCallLog, all_of_today, &AllOfTodayLog)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
