#include "driver/board_check.h"

#include <vector>

#include "calllog/log_format.h"
#include "driver/call_log_report.h"
#include "driver/check_report.h"
#include "driver/error_trap.h"
#include "driver/output_report.h"
#include "driver/report_lines.h"
#include "driver/run_phases.h"
#include "driver/unattended_report.h"
#include "platform/dry_host.h"

namespace korva {
namespace {

// A run's phases with the check's report in place of the console lines; the dry host
// decides, in place of writing and starting, what a run would refuse.
class CheckWorld final : public PhaseWorld {
 public:
  // `day_given`: the day looked at is one --day gave, not today.
  CheckWorld(DryHost& host, bool day_given)
      : host_(host), console_(host.Terminal()), day_given_(day_given) {}

  void Begin() override {
    PrintLine(CheckTitle(host_.CurrentFolder()));
    PrintLines(CheckedAsLines(host_.UserShown(), host_.FolderNotPassed()));
  }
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
  void ControlFileRead(const ControlFile& control) override {
    settings_ = control.settings;
    PrintLine("");
    std::vector<Text> lines = ControlFileReport(control);
    AddNotes(lines, FoldersOutsideTheBoardNotes(host_.CurrentFolder(),
                                                host_.FolderInFull(settings_.graph_directory),
                                                host_.FolderInFull(settings_.log_directory)));
    PrintLines(lines);
  }
  void ControlFileCut(const ControlFile& control) override {
    PrintLine("");
    PrintLines(CutControlFileReport(control));
  }
  void Progress(const Text&) override {}
  // The log is read once more, line by line as the line rule gives them, for what the
  // tally does not tell.
  void CallLogScanned(const ControlSettings& settings, CalendarDay day,
                      const ScannedLog& scanned) override {
    const HourTally& tally = scanned.tally;
    const Text log_path = CallLogPath(settings.log_directory);
    const LogReading reading = ReadLogPlainly(*host_.OpenInput(log_path), day);
    scanned_day_ = ReportDay{day, day_given_};
    PrintLines(CallLogReport(host_.HostPath(log_path), reading, scanned_day_, tally,
                             host_.TimeZoneNote()));
  }
  void GraphFileOpened(GraphKind kind) override {
    if (!heading_printed_) {
      PrintLines(OutputHeading());
      heading_printed_ = true;
    }
    const DryHost::GraphFileFound& found = host_.FoundOf(kind);
    PrintLines(GraphFileLines(kind, found.host_path, found.replaced, settings_));
    colour_copy_checked_ = colour_copy_checked_ || kind == GraphKind::kColour;
  }
  void PlainGraphWritten() override {}
  void PlainGraphShown() override { PrintLine(InterpreterLine(host_.Interpreter())); }
  void End() override {
    if (!colour_copy_checked_) {
      PrintLine(NoColourCopyLine());
    }
    PrintLine("");
    PrintLine("A run would succeed.");
    PrintLines(PreviewHeading(scanned_day_));
    // The graph's own bytes, CR LF and all, as the interpreter shows them in a run.
    console_.Write(host_.PlainGraph());
  }

 private:
  void PrintLine(const Text& line) { console_.Write(line + kHostLineEnd); }
  void PrintLines(const std::vector<Text>& lines) {
    for (const Text& line : lines) {
      PrintLine(line);
    }
  }

  DryHost& host_;
  Console& console_;
  const bool day_given_;
  ReportDay scanned_day_{};
  ControlSettings settings_;
  bool waited_ = false;
  bool heading_printed_ = false;
  bool colour_copy_checked_ = false;
};

void PrintFailedVerdict(Console& console) {
  console.Write(kHostLineEnd);
  console.Write(Text("A run would fail: the reason is on standard error.") + kHostLineEnd);
}

}  // namespace

int CheckBoard(Console& console, std::optional<CalendarDay> day) {
  return ErrorTrap(console).Guard(
      [&console, day] {
        const auto machine = OpenMachineHost(console);
        DryHost host(*machine, day);
        CheckWorld world(host, day.has_value());
        WalkPhases(host, world);
      },
      PrintFailedVerdict, ClosedConsole::kQuiet);
}

}  // namespace korva
