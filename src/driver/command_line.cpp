/*
 * Turns the arguments after the program's name into a CommandLine and reports bad input as a
 * value, never by throwing an error of its own. ParseCommandLine decides on the first argument and
 * hands a check to CheckCommand, which reads the day that may follow through ParseDay. A complaint
 * travels back in the same struct as Task::kUsageError, so the caller needs only one switch on the
 * task.
 */
#include "driver/command_line.h"

#include "driver/options.h"

namespace korva {
namespace {

// Indexed by month - 1. February has 29 because a CalendarDay carries no year to test for a leap
// year.
constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

int DigitsValue(const Text& digits) {
  // Expects digits only, and few enough for an int; ParseDay passes at most two. "12" goes 0, 1,
  // 12, and a leading zero adds nothing.
  int value = 0;
  for (const char digit : digits) {
    value = value * 10 + (digit - '0');
  }
  return value;
}

bool AllDigits(const Text& text) {
  for (const char byte : text) {
    if (!IsDigit(byte)) {
      return false;
    }
  }
  // The loop finds no fault in an empty text, so emptiness is refused here.
  return !text.empty();
}

CommandLine UsageError(const Text& complaint) {
  CommandLine command;
  command.task = Task::kUsageError;
  command.complaint = complaint;
  return command;
}

// Whether `argument` is `option` with its value joined by "=" ("--day=3-05").
bool JoinsItsValue(const Text& argument, const Text& option) {
  // An argument shorter than the prefix compares unequal instead of throwing, since position 0 is
  // valid even in an empty text.
  return argument.compare(0, option.size() + 1, option + "=") == 0;
}

// --check, then perhaps --day and its day, as the next argument or after "=";
// what follows them is ignored.
CommandLine CheckCommand(const std::vector<Text>& arguments) {
  CommandLine command;
  command.task = Task::kCheck;
  const Text second = arguments.size() < 2 ? Text() : arguments[1];
  const bool joined = JoinsItsValue(second, kDayOption);
  if (second != kDayOption && !joined) {
    return command;
  }
  const char kDayForm[] = "--day takes a day as M-DD or MM-DD, such as 3-05 or 12-24";
  // Guards the read of arguments[2] below. "--day=" with nothing after it passes here and is
  // refused by ParseDay instead.
  if (!joined && arguments.size() < 3) {
    return UsageError(kDayForm);
  }
  // The extra 1 skips the "=": "--day=3-05" is cut at 6 and leaves "3-05".
  const Text day = joined ? second.substr(kDayOption.size() + 1) : arguments[2];
  command.day = ParseDay(day);
  if (!command.day) {
    return UsageError(Text(kDayForm) + ", not \"" + ShownInReason(VisibleText(day)) + "\"");
  }
  return command;
}

}  // namespace

std::optional<CalendarDay> ParseDay(const Text& text) {
  const std::size_t hyphen = text.find('-');
  // Exactly two bytes must follow the first hyphen: "3-05" has its hyphen at 1 and size 4, while
  // "3-5" has size 3 and is refused.
  if (hyphen == Text::npos || hyphen < 1 || hyphen > 2 || text.size() != hyphen + 3) {
    return std::nullopt;
  }
  const Text month_digits = text.substr(0, hyphen);
  const Text day_digits = text.substr(hyphen + 1);
  if (!AllDigits(month_digits) || !AllDigits(day_digits)) {
    return std::nullopt;
  }
  const int month = DigitsValue(month_digits);
  const int day = DigitsValue(day_digits);
  // The month's range is tested first, which keeps the table index within 0 to 11.
  if (month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1]) {
    return std::nullopt;
  }
  return CalendarDay{month, day};
}

CommandLine ParseCommandLine(const std::vector<Text>& arguments) {
  const Text first = arguments.empty() ? Text() : arguments[0];
  CommandLine command;
  if (first == kCheckOption) {
    return CheckCommand(arguments);
  }
  if (first == kHelpOption || first == kShortHelpOption) {
    command.task = Task::kHelp;
  } else if (first == kVersionOption) {
    command.task = Task::kVersion;
  } else if (first == kDayOption || JoinsItsValue(first, kDayOption)) {
    // Caught ahead of the general "--" test, which would call --day an unknown option.
    return UsageError("--day is taken only after --check: korva --check --day M-DD");
  } else if (first.compare(0, 2, "--") == 0) {
    // A mistyped option must not pass for no option at all: that would be a full run.
    return UsageError("unknown option \"" + ShownInReason(VisibleText(first)) + "\"");
  }
  // Anything else, a single-dash argument other than -h included, leaves the default task, a run.
  return command;
}

}  // namespace korva
