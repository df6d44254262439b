#pragma once

// What the command line asks korva to do. Only the first argument can be an option;
// every other argument is the board software's own and is ignored, except the day
// that `--check` may be given.

#include <optional>
#include <vector>

#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

enum class Task {
  kRun,         // no option: make today's graph and show it
  kCheck,       // --check, perhaps with --day
  kHelp,        // --help or -h
  kVersion,     // --version
  kUsageError,  // an unknown option, or --day without a sound day
};

struct CommandLine {
  Task task = Task::kRun;
  std::optional<CalendarDay> day;  // --check --day M-DD: the day to look at
  Text complaint;                  // kUsageError: what is wrong, for standard error
};

// The task the arguments (those after the program's name) ask for.
CommandLine ParseCommandLine(const std::vector<Text>& arguments);

// "3-05", "03-05" or "12-24" as a day of the year (29 February included); any other
// text, a day its month lacks among them, gives none.
std::optional<CalendarDay> ParseDay(const Text& text);

}  // namespace korva
