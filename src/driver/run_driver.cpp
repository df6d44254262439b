#include "driver/run_driver.h"

#include "driver/centre_line.h"
#include "driver/error_trap.h"
#include "driver/run_phases.h"
#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/graph_file.h"
#include "platform/interpreter.h"
#include "platform/local_date.h"
#include "platform/process.h"

namespace korva {
namespace {

void PrintEmptyLine() {
  WriteConsole(AsWrittenLine(""));
}

// A run: the banner and the progress line on the console, the graph files replaced,
// the plain one shown through the command interpreter.
class RunWorld final : public PhaseWorld {
 public:
  void Begin() override {
    CentreLine("korva " KORVA_VERSION " - the day's calls, hour by hour");
    CentreLine("Copyright (c) 2026 the korva developers, MIT License");
    PrintEmptyLine();
    CentreLine("Daily Korva");
    PrintEmptyLine();
    CentreLine("KORVA.CTL MUST be in the current directory!");
  }
  void WaitingForBoard() override {}
  void BoardTaken() override {}
  MissingLockFile LockFileWhereMissing() const override { return MissingLockFile::kMade; }
  void ControlFileRead(const ControlFile&) override {}
  void Progress(const Text& progress_text) override { CentreLine(progress_text); }
  CalendarDay Today() override { return TodayLocal(); }
  void CallLogScanned(const ControlSettings&, CalendarDay, const HourTally&) override {}
  std::unique_ptr<ByteSink> OpenGraphFile(GraphKind, const Text& dos_path) override {
    return OpenForWriting(dos_path);
  }
  void PlainGraphWritten() override {
    PrintEmptyLine();
    PrintEmptyLine();
  }
  void ShowPlainGraph(const Text& dos_path) override { ShowThroughInterpreter(dos_path); }
  void End() override {}
};

void RunPhases() {
  RunWorld world;
  WalkPhases(world);
}

}  // namespace

int RunKorva() {
  PrepareProcess();
  ErrorTrap trap;
  return trap.Guard(RunPhases);
}

}  // namespace korva
