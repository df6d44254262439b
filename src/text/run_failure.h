#pragma once

#include <stdexcept>
#include <string>

namespace korva {

// The one way any operation of a run reports that it failed. Only the driver's
// error trap catches it, and shows the reason to the operator on standard error: it
// says what failed in the operator's words, and for a file the path and the host's
// error text, so that the mistake can be fixed without the manual.
class RunFailure : public std::runtime_error {
 public:
  explicit RunFailure(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace korva
