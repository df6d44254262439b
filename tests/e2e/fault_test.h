#pragma once

// The board of the POSIX fault tests: a scratch board whose runs meet the faults given,
// each checked to leave the control file and the call log as they were.

#include <string>
#include <vector>

#include "support/fault_process.h"
#include "support/scratch_board.h"

namespace korva::testing {

class FaultTest : public ScratchBoard {
 public:
  // For the rows of a table to lay out and look at the board.
  using ScratchBoard::Exists;
  using ScratchBoard::MakeDirectory;
  using ScratchBoard::Path;
  using ScratchBoard::Read;
  using ScratchBoard::Write;

 protected:
  // Runs korva into the faults given, checked as KeepingInputs does.
  Outcome RunKeepingInputs(const std::string& log_directory,
                           const std::vector<EnvironmentChange>& changes = {},
                           StandardOutput output = StandardOutput::kCaptured,
                           unsigned long file_size_limit = 0, const ParentState& parent = {}) {
    return KeepingInputs(log_directory, [&] {
      return RunKorvaWithFaults(board_, changes, output, file_size_limit, parent);
    });
  }

  // The environment that preloads `library` into korva (KORVA_RAISE_AT_FSYNC and the
  // like), with the sanitizer told not to mind, and the library's own settings.
  static std::vector<EnvironmentChange> Preloading(const char* library,
                                                   std::vector<EnvironmentChange> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back({"LD_PRELOAD", library});
    settings.push_back(
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
    return settings;
  }
};

}  // namespace korva::testing
