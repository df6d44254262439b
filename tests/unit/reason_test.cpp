// The reasons the error trap gives for what it catches, and the lines it prints.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "driver/error_trap.h"
#include "support/memory_host.h"
#include "text/run_failure.h"
#include "text/text.h"

namespace korva {
namespace {

// A RunFailure's text comes through unchanged, since it is already written for the reader.
// bad_alloc gets a fixed text with nothing of its what(). length_error and out_of_range keep their
// what() in parentheses after a general wording.
TEST(ReasonFor, NamesEveryStandardException) {
  EXPECT_EQ(ReasonFor(RunFailure("the bar character (line 7 of KORVA.CTL) is empty")),
            "the bar character (line 7 of KORVA.CTL) is empty");
  EXPECT_EQ(ReasonFor(std::bad_alloc()), "out of memory");
  EXPECT_EQ(ReasonFor(std::length_error("basic_string::_M_create")),
            "a text longer than this host can hold (basic_string::_M_create)");
  EXPECT_EQ(ReasonFor(std::out_of_range("vector")), "an unexpected failure inside korva (vector)");
}

void ThrowsLengthError() {
  throw std::length_error("vector::reserve");
}
void ThrowsBadAlloc() {
  throw std::bad_alloc();
}
void ThrowsRunFailure() {
  // The tab is a raw byte here. The row below expects a backslash and a t in its place, so the
  // trap has to write out control bytes before it prints a reason.
  throw RunFailure("a reason with a\ttab");
}
void ThrowsOutOfRange() {
  throw std::out_of_range("map::at");
}

TEST(ErrorTrap, CatchesEveryStandardExceptionWithItsOwnReasonLine) {
  // These lines go to standard output and end in CR LF, while the reason line goes to the error
  // side and ends in a bare LF.
  const std::string error_lines =
      std::string(16, ' ') + "ERROR!  There is SOME error!  Please be sure that\r\n" +
      std::string(21, ' ') + "KORVA.CTL is in the current Directory!\r\n";
  const struct {
    void (*phases)();
    std::string reason;
  } rows[] = {
      {ThrowsLengthError, "a text longer than this host can hold (vector::reserve)"},
      {ThrowsBadAlloc, "out of memory"},
      {ThrowsRunFailure, "a reason with a\\ttab"},
      {ThrowsOutOfRange, "an unexpected failure inside korva (map::at)"},
  };
  for (const auto& row : rows) {
    testing::MemoryConsole console;
    EXPECT_EQ(ErrorTrap(console).Guard(row.phases), ErrorTrap::kAfterFailure);
    EXPECT_EQ(console.output, error_lines);
    EXPECT_EQ(console.errors, "korva: " + row.reason + "\n");
  }
}

TEST(ErrorTrap, AConsoleThatFailsGetsTheShortReportOrNothingWhenItsReaderIsGone) {
  testing::MemoryConsole full;
  // Twenty bytes end inside the first error line, whose indent alone is 16, so printing the error
  // lines fails in its turn. The report of that failed write then stands where the reason line
  // would, and the tab reason does not appear.
  full.room = 20;
  EXPECT_EQ(ErrorTrap(full).Guard(ThrowsRunFailure), ErrorTrap::kAfterFailure);
  EXPECT_EQ(full.errors,
            "korva: cannot write standard output: No space left on device\n(key prompt)\n");

  testing::MemoryConsole read_through_head;
  read_through_head.closed_pipe = true;
  // The closed pipe makes this write the failure itself. With kQuiet the trap adds nothing to the
  // errors but still returns kAfterFailure.
  const auto write_then_fail = [&read_through_head] { read_through_head.Write("the report"); };
  EXPECT_EQ(ErrorTrap(read_through_head)
                .Guard(write_then_fail, ErrorTrap::PrintErrorLines, ClosedConsole::kQuiet),
            ErrorTrap::kAfterFailure);
  EXPECT_EQ(read_through_head.errors, "");
}

}  // namespace
}  // namespace korva
