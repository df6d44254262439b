// The Windows host's dry checks decide as the real work does: CheckGraphFile refuses
// what OpenForWriting refuses, with the same reason, changes nothing, and gives the
// path a run would replace; CheckInterpreter refuses what starting the interpreter
// refuses. The decisions are taken in this process, in the board's folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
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

// The dry-check board, which is the current directory while a row runs.
class WindowsDryCheckTest : public DryCheckTest {
 public:
  void SetUp() override {
    before_ = fs::current_path();
    FreshBoard();
  }
  void TearDown() override {
    LeaveBoard();
    DryCheckTest::TearDown();
  }
  void FreshBoard() {
    LeaveBoard();
    DryCheckTest::FreshBoard();
    fs::current_path(Board());
  }

 private:
  // Back in the folder the test began in, the board's read-only files made removable.
  void LeaveBoard() {
    fs::current_path(before_);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  fs::path before_;
};

TEST_F(WindowsDryCheckTest, CheckGraphFileDecidesAsOpenForWritingDoes) {
  const struct {
    const char* what;
    std::function<void(WindowsDryCheckTest&)> arrange;
    std::string graph;               // the graph file's DOS path
    std::vector<std::string> reads;  // the run's inputs, read before
    std::string decision;            // how the decision starts (the host's own words follow)
  } rows[] = {
      {"a new graph file",
       [](WindowsDryCheckTest&) {},
       "out\\graph.txt",
       {},
       "accepted: out\\graph.txt"},
      {"an old graph file",
       [](WindowsDryCheckTest& board) { board.Write("out/graph.txt", "old"); },
       "out\\graph.txt",
       {},
       "accepted: out\\graph.txt"},
      {"no graph folder",
       [](WindowsDryCheckTest&) {},
       "nosuch\\graph.txt",
       {},
       "cannot make a new file in the graph folder nosuch\\: "},
      {"a file for a graph folder",
       [](WindowsDryCheckTest& board) { board.Write("afile", "a file"); },
       "afile\\graph.txt",
       {},
       "cannot make a new file in the graph folder afile\\: "},
      {"a folder",
       [](WindowsDryCheckTest& board) { fs::create_directory(board.Path("out/graph.txt")); },
       "out\\graph.txt",
       {},
       "the graph file out\\graph.txt is a folder"},
      {"a device name",
       [](WindowsDryCheckTest&) {},
       "out\\NUL",
       {},
       "the graph file out\\NUL names a device, not a file on a disk"},
      {"a read-only graph file",
       [](WindowsDryCheckTest& board) {
         board.Write("out/graph.txt", "old");
         ASSERT_NE(SetFileAttributesW(fs::path(board.Path("out/graph.txt")).c_str(),
                                      FILE_ATTRIBUTE_READONLY),
                   0);
       },
       "out\\graph.txt",
       {},
       "the graph file out\\graph.txt is read-only"},
      {"the control file",
       [](WindowsDryCheckTest&) {},
       "KORVA.CTL",
       {"KORVA.CTL"},
       "the graph file KORVA.CTL is the same file as KORVA.CTL, which the run reads"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FreshBoard();
    row.arrange(*this);
    // Each decision is a run's own, with the inputs that run has read.
    const auto read_inputs = [&row](MachineHost& host) {
      for (const std::string& input : row.reads) {
        host.OpenInput(input);
      }
    };
    const std::vector<std::string> before = TreeOf(Board());
    const std::string checked = Decision([&] {
      HostOfOneDecision check;
      read_inputs(*check.host);
      return check.host->CheckGraphFile(row.graph);
    });
    EXPECT_EQ(TreeOf(Board()), before) << "the check changed the board";
    const std::string written = Decision([&] {
      HostOfOneDecision run;
      read_inputs(*run.host);
      return WriteNewGraph(*run.host, row.graph);
    });
    EXPECT_TRUE(StartsWith(checked, row.decision)) << checked;
    ExpectTheWriterAgrees(checked, written, Board(), before);
  }
}

// What a run does before its display: puts an empty graph in place at `dos_path`
// ("type" shows nothing of it).
void PutEmptyGraph(Host& host, const std::string& dos_path) {
  host.OpenGraphFile(GraphKind::kPlain, dos_path)->Close();
}

TEST_F(WindowsDryCheckTest, CheckInterpreterRefusesWhatCannotStart) {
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
      HostOfOneDecision check;
      check.host->CheckInterpreter(row.graph);
      return std::string();
    });
    EXPECT_TRUE(StartsWith(checked, row.decision)) << checked;
    const std::string started = Decision([&] {
      HostOfOneDecision run;
      PutEmptyGraph(*run.host, "out\\graph.txt");
      run.host->ShowPlainGraph(row.graph);
      return std::string();
    });
    EXPECT_EQ(started, checked);
  }
}

TEST_F(WindowsDryCheckTest, TheDisplayShowsOnlyTheGraphTheRunWrote) {
  // Another program may write the graph, or rename a file over it, in the moment after
  // korva's rename: the display then holds a file that is not what korva wrote, and
  // refuses to show it. A graph the run did not put in place is never shown either.
  const Comspec comspec(InterpreterStandIn());
  const std::string changed = Decision([&] {
    HostOfOneDecision run;
    PutEmptyGraph(*run.host, "out\\graph.txt");
    Write("out/graph.txt", "changed meanwhile\r\n");
    run.host->ShowPlainGraph("out\\graph.txt");
    return std::string();
  });
  EXPECT_EQ(changed,
            "the graph file out\\graph.txt no longer holds what korva wrote (another program "
            "changed or replaced it), so it is not shown");
  EXPECT_FALSE(fs::exists(Board() / "args")) << "the interpreter was started";
  const std::string not_written = Decision([&] {
    HostOfOneDecision run;
    run.host->ShowPlainGraph("out\\graph.txt");
    return std::string();
  });
  EXPECT_EQ(not_written, "the graph file out\\graph.txt was not written by this run");
  const std::string shown = Decision([&] {
    HostOfOneDecision run;
    PutEmptyGraph(*run.host, "out\\graph.txt");
    run.host->ShowPlainGraph("out\\graph.txt");
    return std::string();
  });
  EXPECT_EQ(shown, kAccepted);
  EXPECT_TRUE(fs::exists(Board() / "args")) << "the interpreter was not started";
}

}  // namespace
}  // namespace korva::testing
