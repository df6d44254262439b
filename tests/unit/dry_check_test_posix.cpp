// The POSIX host's dry checks decide as the real work does: CheckGraphFile refuses what
// OpenForWriting refuses, with the same reason, changes nothing, and gives the host
// path a run would replace; CheckInterpreter refuses what starting the interpreter
// refuses. Each decision is taken in a child process of its own (as another user where
// a row says so), so that COMSPEC and the user stay with it.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/fault_process.h"
#include "support/host.h"
#include "unit/dry_check_test.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// The users a decision is taken as: the test's own, or one that owns nothing here.
enum class User { kOwn, kOther };

bool BecomeOtherUser() {
  return setgroups(0, nullptr) == 0 && setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
         setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
}

// In the child: the folder, the user, standard output to /dev/null (an interpreter
// that starts shows nothing), then the decision, written to `to`.
[[noreturn]] void DecideInChild(int to, const fs::path& folder, User user,
                                const std::function<std::string()>& operation) {
  std::string decision = "the child could not take the row's folder or user";
  if (chdir(folder.c_str()) == 0 && (user == User::kOwn || BecomeOtherUser()) &&
      freopen("/dev/null", "w", stdout) != nullptr) {
    decision = Decision(operation);
  }
  for (std::size_t put = 0; put < decision.size();) {
    const ssize_t wrote = write(to, decision.data() + put, decision.size() - put);
    if (wrote <= 0) {
      break;
    }
    put += static_cast<std::size_t>(wrote);
  }
  _exit(0);
}

// What `operation` decides in a child process in `folder`, as `user`.
std::string DecidedInChild(const fs::path& folder, User user,
                           const std::function<std::string()>& operation) {
  int ends[2];
  if (pipe(ends) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    DecideInChild(ends[1], folder, user, operation);
  }
  close(ends[1]);
  std::string decision;
  char buffer[512];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    decision.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  int status = -1;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
  return decision;
}

// The dry-check board, with folders the other user may pass through.
class PosixDryCheckTest : public DryCheckTest {
 public:
  void SetUp() override { FreshBoard(); }

  void FreshBoard() {
    DryCheckTest::FreshBoard();
    for (const fs::path& folder : {fs::path(root_), Board(), Board() / "out", Board() / "logs"}) {
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
  }

  void Link(const std::string& target, const std::string& relative) const {
    fs::create_symlink(target, Board() / relative);
  }
  // A folder of the board that only root may write (mode 555).
  void ReadOnlyFolder(const std::string& relative) const {
    fs::create_directories(Board() / relative);
    fs::permissions(Board() / relative, fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  }
  // The way from the graph folder up to "/", so that a relative link leads out of the
  // board (a walk from "/" itself would start in the emulator's own root under qemu).
  std::string UpToTheRoot() const {
    std::string up;
    for (const auto& component : fs::canonical(Board() / "out").relative_path()) {
      (void)component;
      up += "../";
    }
    return up;
  }
};

TEST_F(PosixDryCheckTest, CheckGraphFileDecidesAsOpenForWritingDoes) {
  const bool root = geteuid() == 0;
  const std::string dev_null = UpToTheRoot() + "dev/null";
  const struct {
    const char* what;
    std::function<void(PosixDryCheckTest&)> arrange;
    std::string graph;                    // the graph file's DOS path
    std::vector<std::string> read_first;  // the run's inputs, read before
    User user;
    bool needs_root;  // to give a link to another user, or to take a decision as one
    std::string decision;
  } rows[] = {
      {"a new graph file",
       [](PosixDryCheckTest&) {},
       "out\\graph.txt",
       {},
       User::kOwn,
       false,
       "accepted: out/graph.txt"},
      {"an old graph file named in another letter case",
       [](PosixDryCheckTest& board) { board.Write("out/GRAPH.TXT", "old"); },
       "out\\graph.txt",
       {},
       User::kOwn,
       false,
       "accepted: out/GRAPH.TXT"},
      {"korva's own link to a file elsewhere",
       [](PosixDryCheckTest& board) {
         fs::create_directory(board.Path("elsewhere"));
         board.Write("elsewhere/target.txt", "old");
         board.Link("../elsewhere/target.txt", "out/graph.txt");
       },
       "out\\graph.txt",
       {},
       User::kOwn,
       false,
       "accepted: out/../elsewhere/target.txt"},
      {"no graph folder",
       [](PosixDryCheckTest&) {},
       "nosuch\\graph.txt",
       {},
       User::kOwn,
       false,
       "cannot open the directory nosuch/: No such file or directory"},
      {"a directory",
       [](PosixDryCheckTest& board) { fs::create_directory(board.Path("out/graph.txt")); },
       "out\\graph.txt",
       {},
       User::kOwn,
       false,
       "the graph file out/graph.txt is a directory, not a regular file"},
      {"a named pipe",
       [](PosixDryCheckTest& board) {
         ASSERT_EQ(mkfifo(board.Path("out/graph.txt").c_str(), 0644), 0);
       },
       "out\\graph.txt",
       {},
       User::kOwn,
       false,
       "the graph file out/graph.txt is a named pipe, not a regular file"},
      {"a link to /dev/null",
       [dev_null](PosixDryCheckTest& board) { board.Link(dev_null, "out/graph.txt"); },
       "out\\graph.txt",
       {},
       User::kOwn,
       false,
       "the graph file out/" + dev_null + " is a character device, not a regular file"},
      {"the control file",
       [](PosixDryCheckTest&) {},
       "KORVA.CTL",
       {"KORVA.CTL"},
       User::kOwn,
       false,
       "the graph file KORVA.CTL is the file KORVA.CTL that korva reads"},
      {"a link to the call log",
       [](PosixDryCheckTest& board) { board.Link("../logs/gt.log", "out/graph.txt"); },
       "out\\graph.txt",
       {"KORVA.CTL", "logs\\gt.log"},
       User::kOwn,
       false,
       "the graph file out/../logs/gt.log is the file logs/gt.log that korva reads"},
      {"another user's link",
       [](PosixDryCheckTest& board) {
         board.Link("../KORVA.CTL", "out/graph.txt");
         ASSERT_EQ(lchown(board.Path("out/graph.txt").c_str(), kOtherUser, kOtherUser), 0);
       },
       "out\\graph.txt",
       {},
       User::kOwn,
       true,
       "the graph file out/graph.txt is a symbolic link owned by " + OtherUserNamed() +
           ", which korva does not follow"},
      {"a folder the user may not write",
       [](PosixDryCheckTest& board) { board.ReadOnlyFolder("shut"); },
       "shut\\graph.txt",
       {},
       User::kOther,
       true,
       "cannot make a new file in the graph folder shut/: Permission denied (korva replaces "
       "shut/graph.txt whole: it writes a new file there and renames it over the old one); " +
           OtherUserNamed() +
           ", the user korva runs as, may not write it: give that user the folder (chown "
           "nobody shut/)"},
      {"the user's own link into a folder the user may not write",
       [](PosixDryCheckTest& board) {
         board.ReadOnlyFolder("shut");
         board.Link("../shut/graph.txt", "out/graph.txt");
         ASSERT_EQ(lchown(board.Path("out/graph.txt").c_str(), kOtherUser, kOtherUser), 0);
       },
       "out\\graph.txt",
       {},
       User::kOther,
       true,
       "cannot make a new file in the graph folder out/../shut/: Permission denied (korva "
       "replaces out/../shut/graph.txt whole: it writes a new file there and renames it over "
       "the old one); " +
           OtherUserNamed() +
           ", the user korva runs as, may not write it: give that user the folder (chown nobody "
           "out/../shut/)"},
      // Replaced by rename, a graph file is not written to; but one the user may not
      // write is not the user's to replace, whoever may write its folder.
      {"a read-only graph file in a folder the user may write",
       [](PosixDryCheckTest& board) {
         board.Write("out/graph.txt", "old");
         fs::permissions(board.Path("out/graph.txt"), fs::perms::owner_read);
         ASSERT_EQ(chown(board.Path("out").c_str(), kOtherUser, kOtherUser), 0);
       },
       "out\\graph.txt",
       {},
       User::kOther,
       true,
       OtherUserNamed() +
           ", the user korva runs as, may not write the graph file out/graph.txt: Permission "
           "denied; it belongs to root (uid 0): give it to that user (chown nobody "
           "out/graph.txt), or remove it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needs_root && !root) {
      continue;
    }
    FreshBoard();
    row.arrange(*this);
    // Each decision is a run's own, with the inputs that run has read.
    const auto read_inputs = [&row](MachineHost& host) {
      for (const std::string& input : row.read_first) {
        host.OpenInput(input);
      }
    };
    const std::vector<std::string> before = TreeOf(Board());
    const std::string checked = DecidedInChild(Board(), row.user, [&] {
      HostOfOneDecision run;
      read_inputs(*run.host);
      return run.host->CheckGraphFile(row.graph);
    });
    EXPECT_EQ(TreeOf(Board()), before) << "the check changed the board";
    const std::string written = DecidedInChild(Board(), row.user, [&] {
      HostOfOneDecision run;
      read_inputs(*run.host);
      return WriteNewGraph(*run.host, row.graph);
    });
    EXPECT_EQ(checked, row.decision);
    ExpectTheWriterAgrees(checked, written, Board(), before);
  }
}

TEST_F(PosixDryCheckTest, CheckInterpreterRefusesWhatCannotStart) {
  const bool root = geteuid() == 0;
  Write("graph.txt", "the graph");
  Write("plain", "#!/bin/sh\nexit 0\n");
  fs::permissions(Board() / "plain", fs::perms::owner_read | fs::perms::owner_write);
  Write("script", "#!/bin/sh\nexit 0\n");
  fs::permissions(Board() / "script",
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  Write("own-only", "#!/bin/sh\nexit 0\n");
  fs::permissions(Board() / "own-only", fs::perms::owner_all);
  fs::create_directory(Board() / "adir");
  // Where either user may put a graph in place.
  fs::create_directory(Board() / "drop");
  fs::permissions(Board() / "drop", fs::perms::all);
  const struct {
    const char* comspec;  // null: no COMSPEC
    User user;
    std::string decision;
  } rows[] = {
      {nullptr, User::kOwn, "accepted: "},
      {"", User::kOwn, "accepted: "},
      {"script", User::kOwn, "accepted: "},
      {"/no/such/interpreter", User::kOwn,
       "cannot start /no/such/interpreter: No such file or directory"},
      {"adir", User::kOwn, "cannot start adir: Permission denied"},
      {"plain", User::kOwn, "cannot start plain: Permission denied"},
      {"plain/sh", User::kOwn, "cannot start plain/sh: Not a directory"},
      {"own-only", User::kOther, "cannot start own-only: Permission denied"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.comspec == nullptr ? "no COMSPEC" : row.comspec);
    if (!root && row.user == User::kOther) {
      continue;  // only root can take a decision as another user
    }
    const auto with_comspec = [&row](const std::function<void()>& operation) {
      return [&row, operation] {
        if (row.comspec == nullptr) {
          unsetenv("COMSPEC");
        } else {
          setenv("COMSPEC", row.comspec, 1);
        }
        operation();
        return std::string();
      };
    };
    const std::string checked = DecidedInChild(Board(), row.user, with_comspec([] {
                                                 HostOfOneDecision check;
                                                 check.host->CheckInterpreter("graph.txt");
                                               }));
    EXPECT_EQ(checked, row.decision);
    if (row.decision == "accepted: " || !kUnderUserModeEmulator) {
      // Every interpreter is shown only a graph the run put in place itself.
      fs::remove(Board() / "drop" / "graph.txt");
      const std::string started = DecidedInChild(Board(), row.user, with_comspec([] {
                                                   HostOfOneDecision run;
                                                   WriteNewGraph(*run.host, "drop\\graph.txt");
                                                   run.host->ShowPlainGraph("drop\\graph.txt");
                                                 }));
      EXPECT_EQ(started, checked) << "(under qemu-user: " << kEmulatorHidesSpawnFailure << ")";
    }
  }
}

}  // namespace
}  // namespace korva::testing
