#include "driver/run_driver.h"

#include "calllog/call_log_scan.h"
#include "driver/error_trap.h"
#include "graph/colour_graph.h"
#include "graph/plain_graph.h"
#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/graph_file.h"
#include "platform/interpreter.h"
#include "platform/local_date.h"
#include "platform/process.h"
#include "settings/colour_slots.h"
#include "settings/control_file.h"
#include "text/run_failure.h"

namespace korva {
namespace {

constexpr std::size_t kLongestCommandLine = 124;
constexpr std::size_t kWidestConsoleLine = 81;

Text Quantity(std::size_t count, const char* unit) {
  return NumberText(count) + " " + unit;
}

// The directory part of a probed "directory\." path, as the operator wrote it.
Text WithoutDotEntry(const Text& host_path) {
  return host_path.size() >= 2 ? host_path.substr(0, host_path.size() - 2) : host_path;
}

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

void ShowPlainGraph(const ControlSettings& settings) {
  CheckedDisplayCommand(settings);  // refuses an over-long command before anything starts
  ShowThroughInterpreter(GraphPath(settings.graph_directory, settings.graph_file_name));
}

void RunPhases() {
  PrintBanner();
  RequireControlFile();
  const auto board = LockBoard(kControlFileName);
  const ControlSettings settings = ReadControlFile();
  const ColourSlots slots = BuildColourSlots(settings);
  CentreLine(CheckedProgressText(settings));
  RequireCallLog(settings);
  const HourTally tally = ScanCallLog(settings.log_directory, TodayLocal());
  const OutputOpener open = GraphOpener(settings, OpenForWriting);
  const std::int64_t name_indent = WritePlainGraph(settings, tally, open);
  PrintEmptyLine();
  PrintEmptyLine();
  ShowPlainGraph(settings);
  if (ColourCopyWanted(settings)) {
    WriteColourGraph(settings, slots, tally, name_indent, open);
  }
}

// `text` itself when it has at most `limit` bytes; a longer one is a RunFailure that
// names the settings that make it.
Text ShortEnough(const Text& text, const Text& what, std::size_t limit, const Text& holder) {
  if (text.size() > limit) {
    throw RunFailure(what + " \"" + text + "\" is " + Quantity(text.size(), "bytes") +
                     ", more than the " + NumberText(limit) + " " + holder +
                     ": shorten the graph file name (line 1 of KORVA.CTL) or the graph "
                     "directory (line 2)");
  }
  return text;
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

Text CheckedProgressText(const ControlSettings& settings) {
  return ShortEnough(ProgressText(settings), "the progress line", kWidestConsoleLine,
                     "a screen line holds");
}

Text CheckedDisplayCommand(const ControlSettings& settings) {
  return ShortEnough("type " + GraphPath(settings.graph_directory, settings.graph_file_name),
                     "the display command", kLongestCommandLine, "the interpreter takes");
}

bool ColourCopyWanted(const ControlSettings& settings) {
  return Contains(UpperCased(settings.colour_option), "Y");
}

// `what` (its name in the reasons) is a regular file; `named_by` says where its name
// comes from, for the reason when it is missing.
void RequireRegularFile(const Text& path, const Text& what, const Text& named_by) {
  const PathProbe probe = ProbePath(path);
  if (probe.kind == PathKind::kMissing) {
    throw RunFailure("cannot open " + what + " " + probe.host_path + ": " + probe.host_error +
                     " (" + named_by + ")");
  }
  if (probe.kind != PathKind::kRegularFile) {
    throw RunFailure(what + " " + probe.host_path + " is not a regular file");
  }
}

void RequireControlFile() {
  RequireRegularFile(kControlFileName, "the control file",
                     "korva runs in the board's folder, the one that holds KORVA.CTL");
}

void RequireCallLog(const ControlSettings& settings) {
  RequireRegularFile(CallLogPath(settings.log_directory), "the call log",
                     "line 3 of KORVA.CTL names its directory");
}

void RequireGraphDirectory(const ControlSettings& settings) {
  // Looking at "directory\." tells a missing directory from one that is a file, and
  // the empty directory (the root) from a missing one.
  const PathProbe probe = ProbePath(settings.graph_directory + "\\.");
  const Text shown =
      "the graph directory " + WithoutDotEntry(probe.host_path) + " (line 2 of KORVA.CTL)";
  if (probe.kind == PathKind::kMissing) {
    throw RunFailure(shown + " cannot be used: " + probe.host_error);
  }
  if (probe.kind != PathKind::kDirectory) {
    throw RunFailure(shown + " is not a directory");
  }
}

OutputOpener GraphOpener(const ControlSettings& settings, OutputOpener open) {
  return [&settings, open](const Text& dos_path) {
    RequireGraphDirectory(settings);
    return open(dos_path);
  };
}

int RunKorva() {
  PrepareProcess();
  ErrorTrap trap;
  return trap.Guard(RunPhases);
}

}  // namespace korva
