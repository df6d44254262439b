#pragma once

namespace korva {

// The run's one error trap. Armed by constructing it, before any output; Guard runs
// the phases, and any RunFailure (or want of memory) ends them, prints the two error
// lines and gives exit status 1. A failure while printing those lines is not caught
// again: a short report goes to standard error instead.
class ErrorTrap {
 public:
  static constexpr int kNormalEnd = 0;
  static constexpr int kAfterFailure = 1;

  int Guard(void (*phases)());
};

}  // namespace korva
