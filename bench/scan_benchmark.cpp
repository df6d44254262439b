// How fast each pass of the call-log scan reads a realistic log held in memory, in
// MB/s of log, for every block kernel. The log is copied out in 256 KiB reads, as the
// host's read() would give it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "call_log_maker.h"
#include "calllog/call_log_scan.h"
#include "calllog/scan_passes.h"
#include "support/memory_files.h"

namespace {

using korva::BlockKernel;
using korva::PassPlan;
using korva::ScanTuning;
using korva::testing::MemorySource;

const std::string& RealisticLog() {
  static const std::string log = [] {
    korva::bench::LogOptions options;
    options.bytes = 8 << 20;  // in the cache, so that the scan rather than memory is timed
    options.today_share = 2;
    options.month = 12;
    options.day = 22;
    std::string bytes;
    korva::bench::MakeCallLog(options, [&bytes](const std::string& piece) { bytes += piece; });
    return bytes;
  }();
  return log;
}

ScanTuning TuningOf(const benchmark::State& state) {
  ScanTuning tuning;
  tuning.kernel = static_cast<BlockKernel>(state.range(0));
  return tuning;
}

void ReportRate(benchmark::State& state, std::size_t passes) {
  const double bytes = static_cast<double>(RealisticLog().size() * passes);
  state.counters["MB/s"] =
      benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(state.range(0) == 0   ? "widest kernel"
                 : state.range(0) == 1 ? "portable vectors"
                                       : "byte by byte");
}

// The plan of `pass` as the scan makes it, from what the passes before it counted.
PassPlan PlanOfPass(int pass, std::uint64_t lines, std::uint64_t lines_of_today) {
  constexpr korva::CalendarDay kToday{12, 22};
  return pass == 1   ? korva::LineCountPlan()
         : pass == 2 ? korva::TodayCountPlan(lines, kToday)
                     : korva::TallyPlan(lines, kToday, lines_of_today);
}

void BM_Pass(benchmark::State& state, int pass) {
  const std::string& log = RealisticLog();
  auto counting = MemorySource::Borrowing(log);
  const std::uint64_t lines = korva::ReadLogPass(counting, PlanOfPass(1, 0, 0), {}).lines;
  auto judging = MemorySource::Borrowing(log);
  const std::uint64_t lines_of_today =
      korva::ReadLogPass(judging, PlanOfPass(2, lines, 0), {}).lines_of_today;
  const PassPlan plan = PlanOfPass(pass, lines, lines_of_today);
  const ScanTuning tuning = TuningOf(state);
  for (auto _ : state) {
    auto source = MemorySource::Borrowing(log);
    benchmark::DoNotOptimize(korva::ReadLogPass(source, plan, tuning));
  }
  ReportRate(state, 1);
}

void BM_ScanCallLog(benchmark::State& state) {
  const std::string& log = RealisticLog();
  const ScanTuning tuning = TuningOf(state);
  const korva::LogOpener open = [&log](const std::string&) {
    return std::make_unique<MemorySource>(MemorySource::Borrowing(log));
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(korva::ScanCallLog("logs", {12, 22}, open, tuning));
  }
  ReportRate(state, 3);
}

BENCHMARK_CAPTURE(BM_Pass, pass_1_lines, 1)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pass, pass_2_today, 2)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pass, pass_3_tally, 3)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCallLog)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
