#pragma once

#include <stdexcept>
#include <string>

namespace korva {

// The one way any operation of a run reports that it failed. Only the driver's
// error trap catches it; the reason is for people debugging, never shown to users.
class RunFailure : public std::runtime_error {
 public:
  explicit RunFailure(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace korva
