#include "calllog/call_log_scan.h"

#include "calllog/scan_passes.h"
#include "platform/dos_path.h"
#include "text/run_failure.h"

namespace korva {
namespace {

// A pass that met the end of the log before the lines pass 1 counted: the log was cut
// or rewritten while korva read it.
void RequireLinesOfPassOne(const Text& log_path, const char* pass, std::uint64_t expected,
                           std::uint64_t found) {
  if (found < expected) {
    throw RunFailure("the call log " + HostPath(log_path) +
                     " became shorter while korva read it: pass " + pass + " found " +
                     NumberText(found) + " lines where pass 1 counted " + NumberText(expected));
  }
}

}  // namespace

HourTally ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open) {
  return ScanCallLog(log_directory, today, open, ScanTuning{});
}

HourTally ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open,
                      const ScanTuning& tuning) {
  const Text log_path = CallLogPath(log_directory);
  PassMemory memory(tuning);
  const auto read_pass = [&](const PassPlan& plan) {
    return ReadLogPass(*open(log_path), plan, tuning.kernel, memory);
  };
  const std::uint64_t lines = read_pass(LineCountPlan()).lines;

  const PassCounts second = read_pass(TodayCountPlan(lines, today));
  RequireLinesOfPassOne(log_path, "2", lines, second.lines);

  const PassCounts third = read_pass(TallyPlan(lines, today, second.lines_of_today));
  RequireLinesOfPassOne(log_path, "3", lines, third.lines);
  HourTally hours;
  hours.calls = third.answered_by_hour;
  return hours;
}

}  // namespace korva
