/*
 * Parses the arguments into one task and returns that task's result as the exit status.
 */
#include "driver/board_check.h"
#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "driver/usage.h"

int main(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and argv + 1 would start past the range's end.
  const korva::CommandLine command =
      korva::ParseCommandLine(std::vector<korva::Text>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (command.task) {
    case korva::Task::kHelp:
      return korva::PrintUsage();
    case korva::Task::kVersion:
      return korva::PrintVersion();
    case korva::Task::kUsageError:
      return korva::PrintUsageError(command.complaint);
    case korva::Task::kCheck:
      return korva::CheckBoard(command.day);
    case korva::Task::kRun:
      break;
  }
  return korva::RunKorva();
}
