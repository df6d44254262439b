#include "driver/run_driver.h"

#include "calllog/call_log_scan.h"
#include "driver/error_trap.h"
#include "graph/colour_graph.h"
#include "graph/plain_graph.h"
#include "platform/platform.h"
#include "settings/colour_slots.h"
#include "settings/control_file.h"
#include "text/run_failure.h"

namespace korva {
namespace {

constexpr std::size_t kLongestCommandLine = 124;

void PrintEmptyLine() {
  WriteConsole(AsWrittenLine(""));
}

void PrintBanner() {
  CentreLine("korva " KORVA_VERSION " - the day's calls, hour by hour");
  CentreLine("Copyright (c) 2026 the korva developers, MIT License");
  PrintEmptyLine();
  CentreLine("Daily Korva");
  PrintEmptyLine();
  CentreLine("KORVA.CTL MUST be in the current directory!");
}

bool ColourCopyWanted(const ControlSettings& settings) {
  return Contains(UpperCased(settings.colour_option), "Y");
}

void ShowPlainGraph(const ControlSettings& settings) {
  ShowCommandLine(settings);  // refuses an over-long command before anything starts
  ShowThroughInterpreter(GraphPath(settings.graph_directory, settings.graph_file_name));
}

void RunPhases() {
  PrintBanner();
  const auto board = LockBoard(kControlFileName);
  const ControlSettings settings = ReadControlFile();
  const ColourSlots slots = BuildColourSlots(settings);
  CentreLine(ProgressText(settings));
  const HourTally tally = ScanCallLog(settings.log_directory, TodayLocal());
  const std::int64_t name_indent = WritePlainGraph(settings, tally);
  PrintEmptyLine();
  PrintEmptyLine();
  ShowPlainGraph(settings);
  if (ColourCopyWanted(settings)) {
    WriteColourGraph(settings, slots, tally, name_indent);
  }
}

}  // namespace

Text CentredText(const Text& text) {
  const double length = static_cast<double>(text.size());
  const std::int64_t indent = NearestWhole(40.0 - length / 2.0);
  if (indent < 0) {
    throw RunFailure("a console line wider than the screen");
  }
  return Text(static_cast<std::size_t>(indent), ' ') + text;
}

void CentreLine(const Text& text) {
  WriteConsole(AsWrittenLine(CentredText(text)));
}

Text ProgressText(const ControlSettings& settings) {
  return "Creating " + UpperCased(StrippedOfSpaces(settings.graph_file_name)) + " in " +
         UpperCased(StrippedOfSpaces(settings.graph_directory));
}

Text ShowCommandLine(const ControlSettings& settings) {
  const Text command = "type " + GraphPath(settings.graph_directory, settings.graph_file_name);
  if (command.size() > kLongestCommandLine) {
    throw RunFailure("the display command is longer than 124 bytes");
  }
  return command;
}

int RunKorva() {
  PrepareProcess();
  ErrorTrap trap;
  return trap.Guard(RunPhases);
}

}  // namespace korva
