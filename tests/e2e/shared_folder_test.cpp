// Runs of the built korva in folders that other local users share, where they may
// plant links and files of their own, and hold what they may read: links followed only
// when korva's or root's, the graph's owner, mode and attributes kept but no
// privileges taken from it, folders that may only be searched, and a lock no reader
// can take. POSIX hosts; the rows of another user need root, and the suite skips them
// elsewhere. (Refusals a check also decides: broken_board_test.cpp; what such users do
// between korva's rename and the display: display_fault_test.cpp.)

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "e2e/fault_test.h"
#include "support/fault_process.h"
#include "support/host.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

using SharedFolderTest = FaultTest;

TEST_F(SharedFolderTest, AGraphFileThatIsALinkIsFollowedOnlyWhenKorvasOrRoots) {
  // The kernel's rule for links in shared folders: a link is followed for the user who
  // owns it, and root's (the system's) for everyone. Only root can give a link to
  // someone else, or run korva as someone else, so those rows need root.
  enum class Owner { kKorvas, kRoots, kSomeoneElses };
  const struct {
    const char* what;
    bool exists;
    Owner owner;
  } rows[] = {
      {"a link to a file elsewhere", true, Owner::kKorvas},
      {"a dangling link", false, Owner::kKorvas},
      {"someone else's link to a file elsewhere", true, Owner::kSomeoneElses},
      {"someone else's dangling link", false, Owner::kSomeoneElses},
      {"root's link, korva run as another user", true, Owner::kRoots},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if ((row.owner != Owner::kKorvas && !SuiteRunsAsRoot()) ||
        (row.owner == Owner::kRoots && !KorvaRunsAsOtherUser())) {
      continue;
    }
    fs::remove_all(Path("elsewhere"));
    fs::remove_all(Path("out"));
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    MakeDirectory("elsewhere");
    if (row.exists) {
      Write("elsewhere/target.txt", kOldGraph);
    }
    fs::create_symlink("../elsewhere/target.txt", Path("out/graph.txt"));
    ParentState parent;
    if (row.owner == Owner::kSomeoneElses) {
      GiveToOtherUser(Path("out/graph.txt"));
    } else if (row.owner == Owner::kRoots) {
      for (const char* mine : {"out", "elsewhere", "elsewhere/target.txt"}) {
        GiveToOtherUser(Path(mine));
      }
      parent.user = kOtherUser;
    }
    const Outcome outcome = RunKeepingInputs("logs", {}, StandardOutput::kCaptured, 0, parent);
    EXPECT_TRUE(fs::is_symlink(Path("out/graph.txt"))) << "the link is kept";
    // The board's lock file lies where the graph is written: in the folder a link
    // korva follows leads to, and nowhere for a link it does not.
    EXPECT_EQ(EntriesOf("out"), std::vector<std::string>{"graph.txt"});
    if (row.owner == Owner::kSomeoneElses) {
      EXPECT_EQ(outcome.standard_output, kUpToTheLog + kErrorLines);
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_EQ(Exists("elsewhere/target.txt"), row.exists);
      if (row.exists) {
        EXPECT_EQ(Read("elsewhere/target.txt"), kOldGraph);
      }
    } else {
      EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
      EXPECT_EQ(outcome.exit_status, 0);
      EXPECT_EQ(Read("elsewhere/target.txt"), Golden("rusty_modem.txt"));
    }
    const bool followed = row.owner != Owner::kSomeoneElses;
    std::vector<std::string> elsewhere;
    if (followed) {
      elsewhere.push_back(kLockFile);
    }
    if (row.exists || followed) {
      elsewhere.push_back("target.txt");
    }
    EXPECT_EQ(EntriesOf("elsewhere"), elsewhere);
  }
}

TEST_F(SharedFolderTest, AFolderThatIsALinkIsFollowedOnlyWhenKorvasOrRoots) {
  // Boards often keep their folders elsewhere behind a link of the operator's (or of
  // the system's, owned by root); a link of another user could send the graph anywhere.
  // (Links behind links, and links of several names: broken_board_test.cpp.)
  for (const bool someone_elses : {false, true}) {
    SCOPED_TRACE(someone_elses ? "someone else's link" : "korva's own link");
    if (someone_elses && !SuiteRunsAsRoot()) {
      continue;
    }
    fs::remove_all(Path("out"));
    fs::remove_all(Path("real"));
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    fs::remove_all(Path("out"));
    MakeDirectory("real");
    fs::create_directory_symlink("real", Path("out"));
    if (someone_elses) {
      GiveToOtherUser(Path("out"));
    }
    const Outcome outcome = RunKeepingInputs("logs");
    if (someone_elses) {
      EXPECT_EQ(outcome.standard_output, kUpToTheLog + kErrorLines);
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_EQ(EntriesOf("real"), std::vector<std::string>{});
    } else {
      EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
      EXPECT_EQ(outcome.exit_status, 0);
      EXPECT_EQ(Read("real/graph.txt"), Golden("rusty_modem.txt"));
    }
  }
}

TEST_F(SharedFolderTest, AReplacedGraphKeepsItsPermissionsAndOwnerButNoPrivileges) {
  // Set-ID and sticky bits were given to the old file for a purpose of its owner's,
  // which a graph has none of: a planted 6755 file must not give a set-ID graph.
  const struct {
    mode_t old_mode;
    mode_t new_mode;
  } rows[] = {{0640, 0640}, {06755, 0755}, {01604, 0604}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.old_mode);
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    Write("out/graph.txt", kOldGraph);
    if (SuiteRunsAsRoot()) {
      GiveToOtherUser(Path("out/graph.txt"));
    }
    ASSERT_EQ(chmod(Path("out/graph.txt").c_str(), row.old_mode), 0);
    const Outcome outcome = RunKeepingInputs("logs");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
    struct stat info {};
    ASSERT_EQ(stat(Path("out/graph.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, row.new_mode);
    if (SuiteRunsAsRoot()) {
      EXPECT_EQ(info.st_uid, static_cast<uid_t>(kOtherUser));
      EXPECT_EQ(info.st_gid, static_cast<gid_t>(kOtherUser));
    }
  }
}

// An access list as the kernel keeps it in system.posix_acl_access and
// system.posix_acl_default: version 2, then each entry's tag, permissions and id, in
// little-endian order.
std::string AccessListBytes(const std::vector<std::array<unsigned, 3>>& entries) {
  std::string bytes;
  const auto put = [&bytes](unsigned value, int width) {
    for (int i = 0; i < width; ++i) {
      bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  };
  put(2, 4);
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return bytes;
}

constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr unsigned kNoId = 0xFFFFFFFF;

// The value of the extended attribute `name` of `path`, or "<none>".
std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

TEST_F(SharedFolderTest, AReplacedGraphKeepsItsAccessListAndExtendedAttributes) {
  // A door program's user allowed to read the graph by the access list must stay
  // allowed, and the owning group, which it leaves out, must not gain what the list's
  // mask grants. A graph that had no access list gets none from its folder's default.
  const std::string door_may_read = AccessListBytes({{kUserObj, 6, kNoId},
                                                     {kUser, 4, kOtherUser},
                                                     {kGroupObj, 0, kNoId},
                                                     {kMask, 4, kNoId},
                                                     {kOther, 0, kNoId}});
  const std::string folder_default = AccessListBytes({{kUserObj, 7, kNoId},
                                                      {kUser, 6, kOtherUser},
                                                      {kGroupObj, 5, kNoId},
                                                      {kMask, 7, kNoId},
                                                      {kOther, 5, kNoId}});
  const std::string graph = Path("out/graph.txt");

  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  if (!SetAttribute(graph, "system.posix_acl_access", door_may_read) ||
      !SetAttribute(graph, "user.shown-as", "Today's calls")) {
    GTEST_SKIP() << "no access lists or extended attributes here";
  }
  const bool capabilities =
      SuiteRunsAsRoot() &&
      SetAttribute(graph, "security.capability",
                   std::string("\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00",
                               20));
  EXPECT_EQ(RunKeepingInputs("logs").exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(AttributeOf(graph, "system.posix_acl_access"), door_may_read);
  EXPECT_EQ(AttributeOf(graph, "user.shown-as"), "Today's calls");
  if (capabilities) {
    EXPECT_EQ(AttributeOf(graph, "security.capability"), "<none>") << "no privileges";
  }

  fs::remove(graph);
  Write("out/graph.txt", kOldGraph);
  ASSERT_EQ(chmod(graph.c_str(), 0644), 0);
  ASSERT_TRUE(SetAttribute(Path("out"), "system.posix_acl_default", folder_default));
  EXPECT_EQ(RunKeepingInputs("logs").exit_status, 0);
  EXPECT_EQ(AttributeOf(graph, "system.posix_acl_access"), "<none>");
  struct stat info {};
  ASSERT_EQ(stat(graph.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(SharedFolderTest, ALinkSwappedInAfterTheGraphFileWasLookedAtIsNeverFollowed) {
  // A stand-in for a hostile user of a shared folder swaps the graph file between a
  // regular file and a link of their own to a file of the operator's, as fast as it
  // can, while korva runs; only root can make a link that belongs to someone else.
  if (!SuiteRunsAsRoot()) {
    GTEST_SKIP() << "a link owned by another user needs root";
  }
  if (kUnderUserModeEmulator) {
    GTEST_SKIP() << kEmulatorHangsForkingThreads;
  }
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("victim.txt", kOldGraph);
  std::atomic<bool> running{true};
  std::thread swapper([&] {
    while (running) {
      const std::string link = Path("out/swap-link");
      if (symlink("../victim.txt", link.c_str()) == 0 &&
          lchown(link.c_str(), kOtherUser, kOtherUser) == 0) {
        std::rename(link.c_str(), Path("out/graph.txt").c_str());
      }
      Write("out/swap-file", kOldGraph);
      std::rename(Path("out/swap-file").c_str(), Path("out/graph.txt").c_str());
    }
  });
  int refused = 0;
  for (int run = 0; run < 100; ++run) {
    const int status = EndOfRun(StartKorvaIn(board_, Path("../run.out")));
    EXPECT_TRUE(status == 0 || status == 1) << status;
    refused += status == 1;
  }
  running = false;
  swapper.join();
  EXPECT_EQ(Read("victim.txt"), kOldGraph) << "a write went through the link";
  fs::remove(Path("out/swap-link"));
  fs::remove(Path("out/swap-file"));
  EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph);
  RecordProperty("refused", refused);
}

// A user of a shared folder who exchanges two of its entries (renameat2's
// RENAME_EXCHANGE: both names stay there all the while) as fast as it can, from a child
// process of that user, until the test lets go.
class ExchangingUser {
 public:
  ExchangingUser(const std::string& first, const std::string& second) {
    int stop[2];
    EXPECT_EQ(pipe2(stop, O_CLOEXEC), 0);  // the runs of korva started meanwhile hold no end
    child_ = fork();
    if (child_ == 0) {
      close(stop[1]);
      int exchanged = 0;
      if (setgroups(0, nullptr) == 0 && setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
          setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
          fcntl(stop[0], F_SETFL, O_NONBLOCK) == 0) {
        char ignored;
        while (read(stop[0], &ignored, 1) < 0 && errno == EAGAIN) {
          exchanged +=
              renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
        }
      }
      _exit(exchanged > 0 ? 0 : 1);
    }
    close(stop[0]);
    stop_ = stop[1];
  }
  ~ExchangingUser() { Stop(); }
  ExchangingUser(const ExchangingUser&) = delete;
  ExchangingUser& operator=(const ExchangingUser&) = delete;

  // Ends the exchanges; true when that user made some.
  bool Stop() {
    if (stop_ >= 0) {
      close(stop_);
      stop_ = -1;
      int status = 0;
      exchanged_ =
          waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return exchanged_;
  }

 private:
  pid_t child_ = -1;
  int stop_ = -1;
  bool exchanged_ = false;
};

TEST_F(SharedFolderTest, RootFollowsNoFolderLinkInAFolderAnotherUserMayWrite) {
  // Two links of root's in a folder another user owns: the board's graph directory
  // pub/graphs leads to its public folder, pub/private to a folder only root may enter.
  // That user exchanges them while root's runs go on: a run that followed pub/graphs
  // then would write the board's lock and both graphs into the private folder.
  if (!SuiteRunsAsRoot()) {
    GTEST_SKIP() << "a folder of another user's needs root";
  }
  BoardLines lines;
  lines.graph_directory = "pub/graphs";
  lines.colour_option = "yes";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  fs::remove_all(Path("pub/graphs"));
  MakeDirectory("public");
  MakeDirectory("private");
  ASSERT_EQ(chmod(Path("private").c_str(), 0700), 0);
  fs::create_directory_symlink("../public", Path("pub/graphs"));
  fs::create_directory_symlink("../private", Path("pub/private"));
  GiveToOtherUser(Path("pub"));
  const std::string reason =
      "korva: the directory pub/graphs/ is a symbolic link in a folder that users other than "
      "root may write, which korva run as root does not follow\n";

  ExchangingUser other_user(Path("pub/graphs"), Path("pub/private"));
  int refused = 0;
  for (int run = 0; run < 100; ++run) {
    const Outcome outcome = RunKorvaWithFaults(board_, {}, StandardOutput::kCaptured);
    refused += outcome.standard_error == reason && outcome.exit_status == 1;
    ASSERT_EQ(EntriesOf("private"), std::vector<std::string>{}) << "root wrote there, run " << run;
  }
  EXPECT_TRUE(other_user.Stop()) << "that user exchanged nothing";
  EXPECT_EQ(refused, 100) << "every run refuses the link, wherever it leads then";
  EXPECT_EQ(EntriesOf("public"), std::vector<std::string>{});
}

TEST_F(SharedFolderTest, FoldersThatMayOnlyBeSearchedArePassedThrough) {
  // A home of 711 above the board, a log folder of 711 and a drop box of 1733 for the
  // graphs: korva, as a user who may pass through them but list none, finds every name
  // spelled as it stands, and the upper-case names of DOS. (A name in mixed case there:
  // broken_board_test.cpp.)
  if (!KorvaRunsAsOtherUser()) {
    GTEST_SKIP() << "a run as another user needs root (and, under an emulator, a korva that "
                    "user may reach)";
  }
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  ASSERT_EQ(chmod(root_.c_str(), 0711), 0);
  ASSERT_EQ(chmod(Path("logs").c_str(), 0711), 0);
  ASSERT_EQ(chmod(Path("out").c_str(), 01733), 0);
  ParentState other_user;
  other_user.user = kOtherUser;
  const Outcome outcome = RunKeepingInputs("logs", {}, StandardOutput::kCaptured, 0, other_user);
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(RunKorvaAsOtherUser(board_, {"--check"}).exit_status, 0);

  // The board folder of 711 too: korva.ctl is found as KORVA.CTL, gt.log as GT.LOG.
  ASSERT_EQ(chmod(board_.c_str(), 0711), 0);
  ASSERT_EQ(rename(Path("logs/gt.log").c_str(), Path("logs/GT.LOG").c_str()), 0);
  fs::remove(Path("out/graph.txt"));
  const Outcome upper_case = RunKorvaAsOtherUser(board_, {});
  EXPECT_EQ(upper_case.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(upper_case.standard_error, "");
  EXPECT_EQ(upper_case.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(Read("logs/GT.LOG"), LogWithTally(kRustyModemCalls));
  EXPECT_EQ(RunKorvaAsOtherUser(board_, {"--check"}).exit_status, 0);
  ASSERT_EQ(chmod(board_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
}

// What a user who may only read the board's files gets of its lock: a child process of
// that user opens KORVA.CTL, locks it every way a reader may, and tries the board's
// lock file; korva runs while it holds them.
class ReaderHoldingLocks {
 public:
  ReaderHoldingLocks(const std::string& control_file, const std::string& lock_file) {
    int report[2];
    int hold[2];
    EXPECT_EQ(pipe(report), 0);
    EXPECT_EQ(pipe(hold), 0);
    child_ = fork();
    if (child_ == 0) {
      close(report[0]);
      close(hold[1]);
      char verdict = 'u';  // could not become the user
      if (setgroups(0, nullptr) == 0 && setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
          setresuid(kOtherUser, kOtherUser, kOtherUser) == 0) {
        const int control = open(control_file.c_str(), O_RDONLY);
        struct flock read_lock {};
        read_lock.l_type = F_RDLCK;
        verdict =
            control >= 0 && flock(control, LOCK_EX) == 0 && fcntl(control, F_SETLK, &read_lock) == 0
                ? 'c'
                : 'x';  // 'c': KORVA.CTL locked
        const int lock = open(lock_file.c_str(), O_RDONLY);
        verdict = lock < 0 && errno == EACCES && verdict == 'c' ? 'r' : verdict;  // refused
      }
      const ssize_t told = write(report[1], &verdict, 1);
      char ignored;
      const ssize_t ended = read(hold[0], &ignored, 1);  // until the test lets go
      _exit(told == 1 && ended >= 0 ? 0 : 1);
    }
    close(report[1]);
    close(hold[0]);
    hold_ = hold[1];
    EXPECT_EQ(read(report[0], &verdict_, 1), 1);
    close(report[0]);
  }
  ~ReaderHoldingLocks() {
    close(hold_);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  ReaderHoldingLocks(const ReaderHoldingLocks&) = delete;
  ReaderHoldingLocks& operator=(const ReaderHoldingLocks&) = delete;

  // 'r': KORVA.CTL is locked, and the lock file could not even be opened.
  char Verdict() const { return verdict_; }

 private:
  pid_t child_ = -1;
  int hold_ = -1;
  char verdict_ = '?';
};

TEST_F(SharedFolderTest, NoUserWhoMayOnlyReadTheBoardCanHoldItsLock) {
  // The lock file a run makes may be opened by its owner (the graph folder's, whose
  // own runs must take it too) and, where the folder lets its group write, by that
  // group: whoever may write the folder, and nobody else.
  if (!SuiteRunsAsRoot()) {
    GTEST_SKIP() << "a reader of another user needs root";
  }
  // Made by root, it belongs to the board's user: the owner of the graph files it
  // replaces, or the folder's where there are none yet. A lock file that others came to
  // read (a chmod -R a+rX of the board) gets its mode back from its owner's run.
  const struct {
    mode_t folder_mode;
    bool folder_of_another_user;
    bool graph_of_another_user;
    mode_t lock_before;  // 0: no lock file yet
    mode_t lock_mode;
  } rows[] = {{0755, false, false, 0, 0600},    {0775, false, false, 0, 0660},
              {0755, true, false, 0, 0600},     {0755, false, true, 0, 0600},
              {0755, false, false, 0644, 0600}, {0775, false, false, 0644, 0660}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.folder_mode) + " " + std::to_string(row.lock_before));
    fs::remove_all(Path("out"));
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    ASSERT_EQ(chmod(Path("out").c_str(), row.folder_mode), 0);
    if (row.folder_of_another_user) {
      GiveToOtherUser(Path("out"));
    }
    if (row.graph_of_another_user) {
      Write("out/graph.txt", kOldGraph);
      GiveToOtherUser(Path("out/graph.txt"));
    }
    if (row.lock_before != 0) {
      Write("out/" + kLockFile, "");
      ASSERT_EQ(chmod(Path("out/" + kLockFile).c_str(), row.lock_before), 0);
    }
    ASSERT_EQ(RunKeepingInputs("logs").exit_status, 0);
    struct stat lock {};
    ASSERT_EQ(lstat(Path("out/" + kLockFile).c_str(), &lock), 0);
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_mode & 07777, row.lock_mode);
    const bool boards_own = row.folder_of_another_user || row.graph_of_another_user;
    EXPECT_EQ(lock.st_uid, boards_own ? static_cast<uid_t>(kOtherUser) : 0u);
  }

  fs::remove_all(Path("out"));
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  ASSERT_EQ(RunKeepingInputs("logs").exit_status, 0);
  const ReaderHoldingLocks reader(Path("KORVA.CTL"), Path("out/" + kLockFile));
  EXPECT_EQ(reader.Verdict(), 'r');
  const Outcome outcome = RunKeepingInputs("logs");
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(outcome.exit_status, 0) << "held up by a reader";
}

TEST_F(SharedFolderTest, TheCheckNotesAFolderOnTheWayItsUserMayNotPass) {
  // runuser -u bbs -- korva --check, after root's cd into a board under a home of mode
  // 700: the check runs in the folder, but a unit or a cron line started there as that
  // user would fail before korva starts.
  if (!KorvaRunsAsOtherUser()) {
    GTEST_SKIP() << "another user needs root";
  }
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  for (const char* folder : {"", "out", "logs"}) {
    GiveToOtherUser(Path(folder));
  }
  GiveToOtherUser(Path("KORVA.CTL"));
  GiveToOtherUser(Path("logs/gt.log"));
  ASSERT_EQ(chmod(root_.c_str(), 0700), 0);
  ParentState as_the_boards_user;
  as_the_boards_user.user = kOtherUser;
  const Outcome check =
      RunKorvaWithFaults(board_, {}, StandardOutput::kCaptured, 0, as_the_boards_user, {"--check"});
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  const std::string root = fs::canonical(root_).string();
  EXPECT_NE(NotesUnwrapped(check.standard_output)
                .find("Checked as " + OtherUserNamed() +
                      ": a run as another user may find the board otherwise.\n  Note: the "
                      "folder " +
                      root + ", root (uid 0)'s of mode 700, does not let " + OtherUserNamed() +
                      " pass: a systemd unit (WorkingDirectory=) or a cron line (cd) that starts "
                      "a run here as that user fails before korva starts; let it pass (chmod "
                      "o+x " +
                      root + "), or keep the board where that user may reach it"),
            std::string::npos)
      << check.standard_output;
}

}  // namespace
}  // namespace korva::testing
