// The command line: only the first argument can be an option, --check may be given a
// day, and a mistyped option is refused rather than taken for a run.

#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

// Each row is parsed on its own, and its task and complaint are compared in full, so a change of
// wording in a complaint has to be made here as well. An empty complaint goes with every task but
// kUsageError.
TEST(ParseCommandLine, TakesTheFirstArgumentAsTheOnlyOption) {
  const struct {
    std::vector<Text> arguments;
    Task task;
    Text complaint;
  } rows[] = {
      {{}, Task::kRun, ""},
      {{"--help"}, Task::kHelp, ""},
      {{"-h", "ignored"}, Task::kHelp, ""},
      {{"--version"}, Task::kVersion, ""},
      {{"--check"}, Task::kCheck, ""},
      {{"--check", "--verbose"}, Task::kCheck, ""},
      // What board software passes: bare words, "-" and "/" switches, anything later.
      {{"/N1"}, Task::kRun, ""},
      {{"-x"}, Task::kRun, ""},
      {{"-"}, Task::kRun, ""},
      {{"NODE1", "--check"}, Task::kRun, ""},
      {{"/N1", "--version"}, Task::kRun, ""},
      {{""}, Task::kRun, ""},
      // A first argument that starts with "--" and is no option korva knows.
      {{"--chek"}, Task::kUsageError, "unknown option \"--chek\""},
      {{"--dry-run"}, Task::kUsageError, "unknown option \"--dry-run\""},
      {{"--verbose", "--check"}, Task::kUsageError, "unknown option \"--verbose\""},
      {{"--"}, Task::kUsageError, "unknown option \"--\""},
      {{"--check=yes"}, Task::kUsageError, "unknown option \"--check=yes\""},
      {{"--check "}, Task::kUsageError, "unknown option \"--check \""},
      {{"--HELP"}, Task::kUsageError, "unknown option \"--HELP\""},
      {{"--\x1b[2J"}, Task::kUsageError, "unknown option \"--\\x1b[2J\""},
      {{"--day", "3-05"},
       Task::kUsageError,
       "--day is taken only after --check: korva --check --day M-DD"},
      {{"--check", "--day"},
       Task::kUsageError,
       "--day takes a day as M-DD or MM-DD, such as 3-05 or 12-24"},
      {{"--check", "--day", "13-05"},
       Task::kUsageError,
       "--day takes a day as M-DD or MM-DD, such as 3-05 or 12-24, not \"13-05\""},
      {{"--check", "--day="},
       Task::kUsageError,
       "--day takes a day as M-DD or MM-DD, such as 3-05 or 12-24, not \"\""},
      {{"--check", "--day=12-32"},
       Task::kUsageError,
       "--day takes a day as M-DD or MM-DD, such as 3-05 or 12-24, not \"12-32\""},
      {{"--day=3-05"},
       Task::kUsageError,
       "--day is taken only after --check: korva --check --day M-DD"},
      // Only "--day" itself, or with "=", takes a day; any other word after --check is
      // ignored, as before.
      {{"--check", "--days=3-05"}, Task::kCheck, ""},
  };
  for (const auto& row : rows) {
    const CommandLine command = ParseCommandLine(row.arguments);
    // The row with no arguments has no element 0 to read, so it gets a label of its own; the row
    // holding one empty string is shown as it is.
    const Text shown = row.arguments.empty() ? "(none)" : row.arguments[0];
    EXPECT_EQ(command.task, row.task) << shown;
    EXPECT_EQ(command.complaint, row.complaint) << shown;
    // No row here gives --check a day it can use, so the day must stay empty, both for a plain
    // --check and where a day such as 13-05 was refused.
    EXPECT_FALSE(command.day) << shown;
  }
}

// All three spellings must give the same month 3 and day 5. The word after the day in the first
// two rows shows that what follows it changes nothing.
TEST(ParseCommandLine, GivesTheCheckItsDayAsTheNextArgumentOrAfterAnEqualsSign) {
  for (const std::vector<Text>& arguments :
       std::vector<std::vector<Text>>{{"--check", "--day", "3-05", "ignored"},
                                      {"--check", "--day=3-05", "ignored"},
                                      {"--check", "--day=03-05"}}) {
    const CommandLine command = ParseCommandLine(arguments);
    EXPECT_EQ(command.task, Task::kCheck) << arguments[1];
    // This one is an ASSERT because the next lines dereference the day, which must not happen when
    // it is empty.
    ASSERT_TRUE(command.day) << arguments[1];
    EXPECT_EQ(command.day->month, 3);
    EXPECT_EQ(command.day->day, 5);
  }
}

// With no year to go by, 2-29 is taken, while 2-30 and 4-31 are refused. The month may have one or
// two digits but the day needs exactly two: 3-05 and 03-05 pass, 3-5, 3-005 and 003-05 do not.
TEST(ParseDay, TakesMonthAndDayOfAnyYear) {
  const struct {
    Text text;
    int month;  // 0: no day
    int day;
  } rows[] = {
      {"3-05", 3, 5},  {"03-05", 3, 5}, {"12-24", 12, 24}, {"1-01", 1, 1},  {"12-31", 12, 31},
      {"2-29", 2, 29}, {"4-30", 4, 30}, {"4-31", 0, 0},    {"2-30", 0, 0},  {"0-05", 0, 0},
      {"13-01", 0, 0}, {"3-00", 0, 0},  {"3-5", 0, 0},     {"3-005", 0, 0}, {"003-05", 0, 0},
      {" 3-05", 0, 0}, {"3-05 ", 0, 0}, {"3/05", 0, 0},    {"-3-05", 0, 0}, {"+3-05", 0, 0},
      {"3--5", 0, 0},  {"a-05", 0, 0},  {"12-2x", 0, 0},   {"", 0, 0},      {"-", 0, 0},
  };
  for (const auto& row : rows) {
    const std::optional<CalendarDay> day = ParseDay(row.text);
    // A row with month 0 expects an empty result, so it leaves before the lines that dereference
    // the day. The quotes in the message let a leading or trailing space be seen.
    if (row.month == 0) {
      EXPECT_FALSE(day) << "\"" << row.text << "\"";
      continue;
    }
    ASSERT_TRUE(day) << "\"" << row.text << "\"";
    EXPECT_EQ(day->month, row.month) << row.text;
    EXPECT_EQ(day->day, row.day) << row.text;
  }
}

}  // namespace
}  // namespace korva
