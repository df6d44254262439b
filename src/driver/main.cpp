/*
 * Reads the command line, opens the console and hands it to the one function that serves the task,
 * whose result becomes the exit status.
 */
#include "driver/board_check.h"
#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "driver/usage.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  korva::PrepareProcess();
  // With argc at 0 both ends of the range are argv, giving an empty list instead of stepping past
  // the end.
  const korva::CommandLine command =
      korva::ParseCommandLine(std::vector<korva::Text>(argv + (argc > 0 ? 1 : 0), argv + argc));
  const auto console = korva::OpenHostConsole();
  switch (command.task) {
    case korva::Task::kHelp:
      return korva::PrintUsage(*console);
    case korva::Task::kVersion:
      return korva::PrintVersion(*console);
    case korva::Task::kUsageError:
      return korva::PrintUsageError(*console, command.complaint);
    case korva::Task::kCheck:
      return korva::CheckBoard(*console, command.day);
    case korva::Task::kRun:
      break;
  }
  return korva::RunKorva(*console);
}
