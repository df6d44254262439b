#include "driver/board_check.h"

#include <vector>

#include "calllog/call_log_scan.h"
#include "driver/check_report.h"
#include "driver/error_trap.h"
#include "driver/run_phases.h"
#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_reading.h"
#include "platform/graph_file.h"
#include "platform/interpreter.h"
#include "platform/local_date.h"
#include "platform/process.h"

namespace korva {
namespace {

void PrintLine(const Text& line) {
  WriteConsole(line + kHostLineEnd);
}

void PrintLines(const std::vector<Text>& lines) {
  for (const Text& line : lines) {
    PrintLine(line);
  }
}

// What the graph writers get in place of files: the file has passed every decision a
// run would make before writing, and its bytes go nowhere.
class DiscardedFile final : public ByteSink {
 public:
  void Write(const Text&) override {}
  void Close() override {}
};

// A run's phases with the check's report in place of the console lines, and decisions
// in place of writing and starting.
class CheckWorld final : public PhaseWorld {
 public:
  void Begin() override {
    PrintLine("korva " KORVA_VERSION " --check: the board in this folder, as a run would find it");
    PrintLine("");
  }
  std::unique_ptr<BoardLock> HoldBoard(const Text& graph_directory) override {
    return LockBoard(graph_directory, MissingLockFile::kNothingToWaitFor);
  }
  void ControlFileRead(const ControlFile& control) override {
    PrintLines(ControlFileReport(control));
  }
  void Progress(const Text&) override {}
  CalendarDay Today() override { return TodayLocal(); }
  // The log is read once more, line by line as the line rule gives them, for what the
  // tally does not tell.
  void CallLogScanned(const ControlSettings& settings, CalendarDay today,
                      const HourTally& tally) override {
    const Text log_path = CallLogPath(settings.log_directory);
    const LogReading reading = ReadLogPlainly(*OpenForReading(log_path), today);
    PrintLines(CallLogReport(HostPath(log_path), reading, today, tally));
  }
  std::unique_ptr<ByteSink> OpenGraphFile(const Text& dos_path) override {
    CheckGraphFile(dos_path);
    return std::make_unique<DiscardedFile>();
  }
  void PlainGraphWritten() override {}
  void ShowPlainGraph(const Text& dos_path) override { CheckInterpreter(dos_path); }
  void End() override {
    PrintLine("");
    PrintLine("A run would succeed.");
  }
};

void CheckPhases() {
  CheckWorld world;
  WalkPhases(world);
}

void PrintFailedVerdict() {
  PrintLine("");
  PrintLine("A run would fail: the reason is on standard error.");
}

}  // namespace

int CheckBoard() {
  PrepareProcess();
  return ErrorTrap().Guard(CheckPhases, PrintFailedVerdict);
}

}  // namespace korva
