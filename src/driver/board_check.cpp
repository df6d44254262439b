#include "driver/board_check.h"

#include <vector>

#include "calllog/log_format.h"
#include "driver/call_log_report.h"
#include "driver/check_report.h"
#include "driver/error_trap.h"
#include "driver/output_report.h"
#include "driver/run_phases.h"
#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_reading.h"
#include "platform/graph_file.h"
#include "platform/interpreter.h"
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

// What the colour copy's writer gets in place of a file: the file has passed every
// decision a run would make before writing, and its bytes go nowhere.
class DiscardedFile final : public ByteSink {
 public:
  void Write(const Text&) override {}
  void Close() override {}
};

// What the plain graph's writer gets: its bytes are kept for the preview.
class KeptFile final : public ByteSink {
 public:
  explicit KeptFile(Text& bytes) : bytes_(bytes) {}
  void Write(const Text& bytes) override { bytes_ += bytes; }
  void Close() override {}

 private:
  Text& bytes_;
};

// Whether the user korva runs as may make the new graph file: the writer makes it in
// the folder as a run does, and removes it unwritten as a run that fails does. What
// the folder's rights and the host's own rules say, only making a file tells in full.
void TryTheFolder(const Text& dos_path) {
  auto made = OpenForWriting(dos_path);
  made.reset();  // never closed: the new file goes, and the old graph stays as it was
}

// A run's phases with the check's report in place of the console lines, and decisions
// in place of writing and starting.
class CheckWorld final : public PhaseWorld {
 public:
  explicit CheckWorld(std::optional<CalendarDay> day) : day_(day) {}

  void Begin() override { PrintLine(CheckTitle(CurrentFolder())); }
  void WaitingForBoard() override {
    waited_ = true;
    PrintLine("Another run holds the board: waiting for it, " + NumberText(kMostBoardWaitSeconds) +
              " seconds at most ...");
  }
  void BoardTaken() override {
    if (waited_) {
      PrintLine("The board is free: the check goes on.");
    }
  }
  MissingLockFile LockFileWhereMissing() const override {
    return MissingLockFile::kNothingToWaitFor;
  }
  void ControlFileRead(const ControlFile& control) override {
    settings_ = control.settings;
    PrintLine("");
    PrintLines(ControlFileReport(control));
  }
  void Progress(const Text&) override {}
  CalendarDay Today() override { return day_ ? *day_ : TodayLocal(); }
  // The log is read once more, line by line as the line rule gives them, for what the
  // tally does not tell.
  void CallLogScanned(const ControlSettings& settings, CalendarDay today,
                      const HourTally& tally) override {
    const Text log_path = CallLogPath(settings.log_directory);
    const LogReading reading = ReadLogPlainly(*OpenForReading(log_path), today);
    scanned_day_ = ReportDay{today, day_.has_value()};
    PrintLines(CallLogReport(HostPath(log_path), reading, scanned_day_, tally));
  }
  std::unique_ptr<ByteSink> OpenGraphFile(GraphKind kind, const Text& dos_path) override {
    const Text replaced = CheckGraphFile(dos_path);
    TryTheFolder(dos_path);
    if (!heading_printed_) {
      PrintLines(OutputHeading());
      heading_printed_ = true;
    }
    PrintLines(GraphFileLines(kind, HostPath(dos_path), replaced, settings_));
    if (kind == GraphKind::kColour) {
      colour_copy_checked_ = true;
      return std::make_unique<DiscardedFile>();
    }
    return std::make_unique<KeptFile>(plain_graph_);
  }
  void PlainGraphWritten() override {}
  void ShowPlainGraph(const Text& dos_path) override {
    PrintLine(InterpreterLine(CheckInterpreter(dos_path)));
  }
  void End() override {
    if (!colour_copy_checked_) {
      PrintLine(NoColourCopyLine());
    }
    PrintLine("");
    PrintLine("A run would succeed.");
    PrintLines(PreviewHeading(scanned_day_));
    // The graph's own bytes, CR LF and all, as the interpreter shows them in a run.
    WriteConsole(plain_graph_);
  }

 private:
  const std::optional<CalendarDay> day_;
  ReportDay scanned_day_{};
  ControlSettings settings_;
  bool waited_ = false;
  bool heading_printed_ = false;
  bool colour_copy_checked_ = false;
  Text plain_graph_;
};

void PrintFailedVerdict() {
  PrintLine("");
  PrintLine("A run would fail: the reason is on standard error.");
}

}  // namespace

int CheckBoard(std::optional<CalendarDay> day) {
  PrepareProcess();
  return ErrorTrap().Guard(
      [day] {
        CheckWorld world(day);
        WalkPhases(world);
      },
      PrintFailedVerdict, ClosedConsole::kQuiet);
}

}  // namespace korva
