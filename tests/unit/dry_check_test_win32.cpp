// The Windows host's dry checks decide as the real work does: CheckGraphFile refuses
// what OpenForWriting refuses, with the same reason, changes nothing, and gives the
// path a run would replace; CheckInterpreter refuses what starting the interpreter
// refuses. The decisions are taken in this process, in the board's folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/file_reading.h"
#include "platform/graph_file.h"
#include "platform/interpreter.h"
#include "unit/dry_check_test.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// COMSPEC as a row wants it (an empty text: unset) for as long as this lives.
class Comspec {
 public:
  explicit Comspec(const std::string& value) {
    char old[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("COMSPEC", old, sizeof old);
    had_ = length > 0 && length < sizeof old;
    old_ = had_ ? std::string(old, length) : std::string();
    SetEnvironmentVariableA("COMSPEC", value.empty() ? nullptr : value.c_str());
  }
  ~Comspec() { SetEnvironmentVariableA("COMSPEC", had_ ? old_.c_str() : nullptr); }
  Comspec(const Comspec&) = delete;
  Comspec& operator=(const Comspec&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

class DryCheckTest : public ::testing::Test {
 public:
  // A board in a folder of its own, which is the current directory while the test runs.
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("korva-dry-check-" + std::to_string(random()));
    board_ = root_ / "board";
    fs::create_directories(board_ / "out");
    fs::create_directories(board_ / "logs");
    Write("KORVA.CTL", "graph.txt\r\nout\r\n");
    Write("logs/gt.log", " 3-05 14:17 Node 1 ANSWER 14400 baud\r\n");
    before_ = fs::current_path();
    fs::current_path(board_);
  }
  void TearDown() override {
    fs::current_path(before_);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only ones too
    }
    fs::remove_all(root_, ignored);
  }

  fs::path Path(const std::string& relative) const { return board_ / relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(board_ / relative, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << relative;
  }

 protected:
  fs::path root_;
  fs::path board_;
  fs::path before_;
};

TEST_F(DryCheckTest, CheckGraphFileDecidesAsOpenForWritingDoes) {
  const struct {
    const char* what;
    std::function<void(DryCheckTest&)> arrange;
    std::string graph;               // the graph file's DOS path
    std::vector<std::string> reads;  // the run's inputs, read before
    std::string decision;            // how the decision starts (the host's own words follow)
  } rows[] = {
      {"a new graph file", [](DryCheckTest&) {}, "out\\graph.txt", {}, "accepted: out\\graph.txt"},
      {"an old graph file",
       [](DryCheckTest& board) { board.Write("out/graph.txt", "old"); },
       "out\\graph.txt",
       {},
       "accepted: out\\graph.txt"},
      {"no graph folder",
       [](DryCheckTest&) {},
       "nosuch\\graph.txt",
       {},
       "cannot make a new file in the graph folder nosuch\\: "},
      {"a file for a graph folder",
       [](DryCheckTest& board) { board.Write("afile", "a file"); },
       "afile\\graph.txt",
       {},
       "cannot make a new file in the graph folder afile\\: "},
      {"a folder",
       [](DryCheckTest& board) { fs::create_directory(board.Path("out/graph.txt")); },
       "out\\graph.txt",
       {},
       "the graph file out\\graph.txt is a folder"},
      {"a device name",
       [](DryCheckTest&) {},
       "out\\NUL",
       {},
       "the graph file out\\NUL names a device, not a file on a disk"},
      {"a read-only graph file",
       [](DryCheckTest& board) {
         board.Write("out/graph.txt", "old");
         ASSERT_NE(SetFileAttributesW(board.Path("out/graph.txt").c_str(), FILE_ATTRIBUTE_READONLY),
                   0);
       },
       "out\\graph.txt",
       {},
       "the graph file out\\graph.txt is read-only"},
      // Last: the host layer remembers the run's inputs for the rest of the process.
      {"the control file",
       [](DryCheckTest&) {},
       "KORVA.CTL",
       {"KORVA.CTL"},
       "the graph file KORVA.CTL is the same file as KORVA.CTL, which the run reads"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    row.arrange(*this);
    for (const std::string& input : row.reads) {
      OpenForReading(input);
    }
    const std::vector<std::string> before = TreeOf(board_);
    const std::string checked = Decision([&] { return CheckGraphFile(row.graph); });
    EXPECT_EQ(TreeOf(board_), before) << "the check changed the board";
    const std::string written = Decision([&] { return WriteNewGraph(row.graph); });
    EXPECT_TRUE(StartsWith(checked, row.decision)) << checked;
    ExpectTheWriterAgrees(checked, written, board_, before);
  }
}

TEST_F(DryCheckTest, CheckInterpreterRefusesWhatCannotStart) {
  Write("out/graph.txt", "");  // "type" shows nothing of it
  const char* system_root = std::getenv("SystemRoot");
  const std::string cmd =
      std::string(system_root ? system_root : "C:\\windows") + "\\system32\\cmd.exe";
  const struct {
    std::string comspec;  // empty: no COMSPEC
    std::string graph;
    std::string decision;  // how the decision starts (the host's own words follow)
  } rows[] = {
      {cmd, "out\\graph.txt", "accepted: "},
      {"no-such-interpreter", "out\\graph.txt", "cannot start no-such-interpreter: "},
      {"no-such-folder\\interpreter.exe", "out\\graph.txt",
       "cannot start no-such-folder\\interpreter.exe: "},
      {cmd, "out\\gr%ph.txt", "a path the interpreter cannot take as data: out\\gr%ph.txt"},
      {cmd, "out\\gr\"ph.txt", "a path the interpreter cannot take as data: out\\gr\"ph.txt"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.comspec + " " + row.graph);
    const Comspec comspec(row.comspec);
    const std::string checked = Decision([&] {
      CheckInterpreter(row.graph);
      return std::string();
    });
    EXPECT_TRUE(StartsWith(checked, row.decision)) << checked;
    const std::string started = Decision([&] {
      ShowThroughInterpreter(row.graph);
      return std::string();
    });
    EXPECT_EQ(started, checked);
  }
}

}  // namespace
}  // namespace korva::testing
