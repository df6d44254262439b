#include "driver/run_driver.h"

#include "calllog/log_format.h"
#include "driver/centre_line.h"
#include "driver/error_trap.h"
#include "driver/run_phases.h"
#include "platform/host.h"

namespace korva {
namespace {

// A run shows its banner and progress line on the console, and two empty lines before
// the graph; the rest of what the phases do is the host's.
class RunWorld final : public PhaseWorld {
 public:
  explicit RunWorld(Host& host) : host_(host), console_(host.Terminal()) {}

  void Begin() override {
    CentreLine(console_, "korva " KORVA_VERSION " - the day's calls, hour by hour");
    CentreLine(console_, "Copyright (c) 2026 the korva developers, MIT License");
    PrintEmptyLine();
    CentreLine(console_, "Daily Korva");
    PrintEmptyLine();
    CentreLine(console_, "KORVA.CTL MUST be in the current directory!");
  }
  void WaitingForBoard() override {}
  void BoardTaken() override {}
  void ControlFileRead(const ControlFile&) override {}
  void ControlFileCut(const ControlFile&) override {}
  void Progress(const Text& progress_text) override { CentreLine(console_, progress_text); }
  // A log of LFs and no CR is read as the board's rule reads it, as one line, which is
  // most likely not what its board meant: the run says so on standard error, which a
  // service's journal (at priority warning) or cron's mail keeps, and goes on.
  void CallLogScanned(const ControlSettings& settings, CalendarDay,
                      const ScannedLog& scanned) override {
    if (scanned.line_feeds_alone) {
      console_.WriteWarningLine(
          LineFeedsAloneWarning(host_.HostPath(CallLogPath(settings.log_directory))));
    }
  }
  void GraphFileOpened(GraphKind) override {}
  void PlainGraphWritten() override {
    PrintEmptyLine();
    PrintEmptyLine();
  }
  void PlainGraphShown() override {}
  void End() override {}

 private:
  void PrintEmptyLine() { console_.Write(AsWrittenLine("")); }

  Host& host_;
  Console& console_;
};

}  // namespace

int RunKorva(Console& console) {
  return ErrorTrap(console).Guard([&console] {
    const auto host = OpenMachineHost(console);
    RunWorld world(*host);
    WalkPhases(*host, world);
  });
}

}  // namespace korva
