#pragma once

#include <exception>
#include <functional>

#include "platform/console.h"
#include "text/text.h"

namespace korva {

// What a closed console means to the trap. For a run it is a failure like any other; a
// report read through `| head` has been read as far as its reader wanted, and saying
// so on standard error would only be noise.
enum class ClosedConsole {
  kReported,  // its reason line on standard error
  kQuiet,     // exit status 1 and nothing more, unless another failure came first
};

// The run's one error trap, armed by calling Guard before any output: Guard runs
// the phases, and any RunFailure (or any other standard exception, want of memory
// among them) ends them, prints the failure's lines on the console's standard output,
// then the reason on its standard error, and gives exit status 1. A failure while
// printing those lines is not caught again: a short report of it is then the one line
// on standard error.
class ErrorTrap {
 public:
  static constexpr int kNormalEnd = 0;
  static constexpr int kAfterFailure = 1;

  explicit ErrorTrap(Console& console) : console_(console) {}

  // The run's two error lines.
  static void PrintErrorLines(Console& console);

  // `failure_lines` prints what stands on standard output after a failure; without
  // it, the run's two error lines.
  int Guard(const std::function<void()>& phases,
            const std::function<void(Console&)>& failure_lines = PrintErrorLines,
            ClosedConsole closed_console = ClosedConsole::kReported);

 private:
  Console& console_;
};

// The reason the trap gives for what it caught, before its control bytes are made
// visible.
Text ReasonFor(const std::exception& failure);

}  // namespace korva
