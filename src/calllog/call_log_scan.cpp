#include "calllog/call_log_scan.h"

#include <memory>
#include <optional>

#include "calllog/log_pass.h"
#include "calllog/scan_passes.h"
#include "text/run_failure.h"

namespace korva {
namespace {

// A pass that met the end of the log before the lines pass 1 counted: the log was cut
// or rewritten while korva read it.
void RequireLinesOfPassOne(const ByteSource& log, const char* pass, std::uint64_t expected,
                           std::uint64_t found) {
  if (found < expected) {
    throw RunFailure("the call log " + log.PathShown() +
                     " became shorter while korva read it: pass " + pass + " found " +
                     NumberText(found) + " lines where pass 1 counted " + NumberText(expected));
  }
}

// Whether the log opened again, as pass 2 would open it, is the log the one read took
// its lines from with every byte of them in place, as far as the host can tell.
// Passes 2 and 3 read exactly N lines from the first byte; over such a log they read
// the very lines the one read judged, so its counts are theirs. That takes:
// - the same file, not another renamed over the log (a source that cannot tell which
//   file it reads counts as changed), whose bytes and times have not moved since;
// - no shorter than what was read, and read up to the size it had when opened: a read
//   that met the end sooner found it cut meanwhile (after a byte 26 nothing counts);
// - no byte added after a last line that had no ending yet: passes 2 and 3 would read
//   it as part of that line.
// Bytes appended after a line's ending lie beyond the N lines, which passes 2 and 3
// never read either. Bytes rewritten in place, the size and times kept (a rewrite
// that set its times back), show to no open; the counts are then those of the log as
// it was read.
bool StayedAsRead(const std::optional<FileAtOpen>& read, const PassCounts& one_read,
                  const std::optional<FileAtOpen>& again) {
  if (!read || !again || !read->SameFileAs(*again) || !again->UnchangedSince(*read) ||
      again->size < one_read.bytes_passed) {
    return false;
  }
  switch (one_read.end) {
    case PassEnd::kEndOfFileByte:
      return true;
    case PassEnd::kAtLineStart:
      return one_read.bytes_passed == read->size;
    case PassEnd::kInLine:
      return one_read.bytes_passed == read->size && again->size == one_read.bytes_passed;
    case PassEnd::kLastLine:
      break;
  }
  return false;
}

ScannedLog ScanOf(const PassCounts& counts, const PassCounts& one_read) {
  ScannedLog scanned;
  scanned.tally.calls = counts.answered_by_hour;
  scanned.line_feeds_alone = one_read.held_lf && !one_read.held_cr;
  return scanned;
}

}  // namespace

ScannedLog ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open) {
  return ScanCallLog(log_directory, today, open, ScanTuning{});
}

ScannedLog ScanCallLog(const Text& log_directory, CalendarDay today, const LogOpener& open,
                       const ScanTuning& tuning) {
  const Text log_path = CallLogPath(log_directory);
  PassMemory memory(tuning);
  std::optional<FileAtOpen> read;
  PassCounts one_read;
  {
    const std::unique_ptr<ByteSource> log = open(log_path);
    read = log->FileOpened();
    one_read = ReadLogPass(*log, OneReadPlan(today), tuning, memory);
  }
  const std::unique_ptr<ByteSource> again = open(log_path);
  if (StayedAsRead(read, one_read, again->FileOpened())) {
    return ScanOf(one_read, one_read);
  }

  // The log changed: what the three passes would make of it, the one read as pass 1.
  const std::uint64_t lines = one_read.lines;
  const PassCounts second = ReadLogPass(*again, TodayCountPlan(lines, today), tuning, memory);
  RequireLinesOfPassOne(*again, "2", lines, second.lines);
  const std::unique_ptr<ByteSource> last = open(log_path);
  const PassCounts third =
      ReadLogPass(*last, TallyPlan(lines, today, second.lines_of_today), tuning, memory);
  RequireLinesOfPassOne(*last, "3", lines, third.lines);
  return ScanOf(third, one_read);
}

}  // namespace korva
