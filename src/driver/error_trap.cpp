#include "driver/error_trap.h"

#include <new>
#include <stdexcept>

#include "driver/centre_line.h"
#include "text/run_failure.h"

namespace korva {
namespace {

// The longest reason shown whole: a few lines of a terminal, the longest reason korva
// gives of names of a usual length.
constexpr std::size_t kLongestReason = 600;

}  // namespace

void ErrorTrap::PrintErrorLines(Console& console) {
  CentreLine(console, "ERROR!  There is SOME error!  Please be sure that");
  CentreLine(console, "KORVA.CTL is in the current Directory!");
}

Text ReasonFor(const std::exception& failure) {
  if (dynamic_cast<const RunFailure*>(&failure) != nullptr) {
    return failure.what();
  }
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    return "out of memory";
  }
  // What follows would be a fault of korva itself, such as a size this host cannot
  // hold; its name is what lets the operator report it.
  if (dynamic_cast<const std::length_error*>(&failure) != nullptr) {
    return Text("a text longer than this host can hold (") + failure.what() + ")";
  }
  return Text("an unexpected failure inside korva (") + failure.what() + ")";
}

int ErrorTrap::Guard(const std::function<void()>& phases,
                     const std::function<void(Console&)>& failure_lines,
                     ClosedConsole closed_console) {
  const bool quiet_when_closed = closed_console == ClosedConsole::kQuiet;
  Text reason;
  try {
    phases();
    return kNormalEnd;
  } catch (const std::bad_alloc&) {
    // Short enough to be held in the text itself, so it needs no memory of its own.
    reason = "out of memory";
  } catch (const std::exception& failure) {
    try {
      reason = ReasonFor(failure);
    } catch (const std::bad_alloc&) {
      reason = "out of memory";
    }
  }
  // The failed phase has been unwound by now: a graph file it was writing has been
  // removed, leaving the old one as it was, and every file it read is closed.
  if (quiet_when_closed && console_.ReaderGone()) {
    return kAfterFailure;
  }
  // However long the values it names, the reason stays one line a person can read.
  const Text shown = ShownInReason(VisibleText(reason), kLongestReason);
  try {
    failure_lines(console_);
    console_.WriteReasonLine(shown);
  } catch (const RunFailure& failure) {
    if (quiet_when_closed && console_.ReaderGone()) {
      console_.WriteReasonLine(shown);  // what failed before the reader went
    } else {
      console_.ReportFailure(VisibleText(failure.what()));
    }
  } catch (const std::bad_alloc&) {
    console_.ReportFailure("out of memory while reporting a failure");
  }
  return kAfterFailure;
}

}  // namespace korva
