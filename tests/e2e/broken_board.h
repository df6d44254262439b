#pragma once

// The broken boards of the end-to-end tests: every way a run can fail, each a board of
// one table row. The run's standard output stays the banner, what came before the
// failure and the two error lines, and standard error holds exactly one line that
// names the cause; the run leaves its inputs, and the graph files it did not get to, as
// they were. `korva --check` on the same board gives the very same reason line and
// exit status, and changes nothing.

#include <functional>
#include <string>
#include <vector>

#include "support/host.h"
#include "support/scratch_board.h"

namespace korva::testing {

// What a row needs of the machine beyond a board of its own.
enum class Needs {
  kNothing,
  kHostDevices,          // paths walked from "/", such as /dev/zero
  kFailedStartReported,  // an interpreter's failed start that korva hears of
  kRoot,                 // links given to another user
  kAnotherUser,          // korva run as kOtherUser, which only root can start it as
};

class BrokenBoardTest : public ScratchBoard {
 public:
  using ScratchBoard::EntriesOf;
  using ScratchBoard::MakeDirectory;
  using ScratchBoard::Path;
  using ScratchBoard::Read;
  using ScratchBoard::Write;

  using Arrange = std::function<void(BrokenBoardTest&)>;

  struct BrokenBoard {
    const char* what;
    BoardLines lines;
    Arrange arrange;
    std::string output;          // standard output of the run
    std::string reason;          // the reason line's reason, on POSIX hosts
    std::string windows_reason;  // where Windows says it otherwise
    Hosts hosts;
    Needs needs = Needs::kNothing;
    Arrange left_alone = {};  // what the run must have left as it was
    std::vector<EnvironmentChange> environment = {};
  };

  // Runs --check, then a run, on the board of the row.
  void ExpectBothFail(const BrokenBoard& row);

 private:
  // korva with these arguments, as the user the row needs.
  Outcome RunFor(const BrokenBoard& row, const std::vector<std::string>& arguments) const;
};

// A board whose graph goes to `directory`/`name`, the colour copy asked for.
inline BoardLines GraphAt(const std::string& directory, const std::string& name) {
  BoardLines lines;
  lines.graph_directory = directory;
  lines.graph_file_name = name;
  lines.colour_option = "yes";
  return lines;
}

inline const BrokenBoardTest::Arrange kNothing = [](BrokenBoardTest&) {};

}  // namespace korva::testing
