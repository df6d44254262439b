#pragma once

// What the dry-check tables of both hosts share: a decision told as a text, and what
// it means that the real writer agrees with the check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/scratch_board.h"
#include "text/run_failure.h"

namespace korva::testing {

inline const std::string kAccepted = "accepted: ";
inline const std::string kNewGraph = "the new graph\r\n";

// kAccepted and what the operation gave, or the reason it failed with.
inline std::string Decision(const std::function<std::string()>& operation) {
  try {
    return kAccepted + operation();
  } catch (const RunFailure& failure) {
    return failure.what();
  }
}

inline bool Accepted(const std::string& decision) {
  return decision.compare(0, kAccepted.size(), kAccepted) == 0;
}

// What a run does with the graph file: writes kNewGraph and closes, so that it replaces
// the old one. Gives an empty text.
inline std::string WriteNewGraph(Host& host, const std::string& dos_path) {
  const auto graph = host.OpenGraphFile(GraphKind::kPlain, dos_path);
  graph->Write(kNewGraph);
  graph->Close();
  return std::string();
}

// Every entry under `root`, links not followed, with what it holds: what a check, and a
// refused write, must leave as it was.
inline std::vector<std::string> TreeOf(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> tree;
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::end(entry); ++entry) {
    std::string line = fs::relative(entry->path(), root).string();
    if (entry->is_symlink()) {
      line += " -> " + fs::read_symlink(entry->path()).string();
    } else if (entry->is_regular_file()) {
      std::ifstream in(entry->path(), std::ios::binary);
      line += ": " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    tree.push_back(line);
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

// The writer agrees with the check's decision `checked`: where the check accepted, the
// run wrote kNewGraph to the very file the check named (`board`/host path); where it
// refused, the run failed with the same reason and left the board as it was before.
inline void ExpectTheWriterAgrees(const std::string& checked, const std::string& written,
                                  const std::filesystem::path& board,
                                  const std::vector<std::string>& before) {
  if (Accepted(checked)) {
    EXPECT_EQ(written, kAccepted);
    std::ifstream in(board / checked.substr(kAccepted.size()), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kNewGraph)
        << "written elsewhere";
  } else {
    EXPECT_EQ(written, checked);
    EXPECT_EQ(TreeOf(board), before) << "the refused graph changed the board";
  }
}

// The board of the dry-check tables: its control file, its call log and an empty graph
// folder, in a fresh folder for each row.
class DryCheckTest : public ScratchBoard {
 public:
  // For the tables' rows, which lay out what each is about.
  using ScratchBoard::Path;
  using ScratchBoard::Write;

 protected:
  void FreshBoard() {
    ScratchBoard::TearDown();
    ScratchBoard::SetUp();
    Write("KORVA.CTL", "graph.txt\r\nout\r\n");
    Write("logs/gt.log", " 3-05 14:17 Node 1 ANSWER 14400 baud\r\n");
    MakeDirectory("out");
  }
  std::filesystem::path Board() const { return board_; }
};

// The machine's host for one decision, as a run or a check has its own.
struct HostOfOneDecision {
  std::unique_ptr<Console> console = OpenHostConsole();
  std::unique_ptr<MachineHost> host = OpenMachineHost(*console);
};

}  // namespace korva::testing
