#pragma once

// The board of the POSIX fault tests: a scratch board whose runs meet the faults given,
// each checked to leave the control file and the call log as they were.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fault_process.h"
#include "support/scratch_board.h"

namespace korva::testing {

inline bool SuiteRunsAsRoot() {
  return geteuid() == 0;
}

// Gives a file of the board (a link itself, not its target) to kOtherUser.
inline void GiveToOtherUser(const std::string& path) {
  ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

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

  // The ways a run shows its graph: the interpreter it starts (the system's shell, or a
  // COMSPEC of the operator's, a shell too), and the copy of the graph it hands it (a
  // sealed memory file, or the pipe of a host that has none).
  struct DisplayWay {
    const char* what;
    bool comspec;
    bool pipe;
  };
  static constexpr DisplayWay kDisplayWays[] = {
      {"the system's shell, sealed memory", false, false},
      {"COMSPEC, sealed memory", true, false},
      {"the system's shell, a pipe", false, true},
      {"COMSPEC, a pipe", true, true},
  };

  // Preloading `library` (none when empty) for a run displayed `way`.
  static std::vector<EnvironmentChange> DisplayedWith(const DisplayWay& way, std::string library,
                                                      std::vector<EnvironmentChange> settings) {
    if (way.pipe) {
      library += std::string(library.empty() ? "" : ":") + KORVA_NO_SEALED_MEMORY;
    }
    if (way.comspec) {
      settings.push_back({"COMSPEC", "/bin/sh"});
    }
    return library.empty() ? settings : Preloading(library, std::move(settings));
  }
};

}  // namespace korva::testing
