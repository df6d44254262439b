// End-to-end runs about what only Windows hosts do to files and handles: the board's
// own open files, graph files held open, their attributes, access lists and links kept
// when they are replaced, and the handles the interpreter inherits. Run under Wine in
// CI. (Device names: broken_board_test.cpp; one run at a time: one_run_at_a_time_test.cpp.)

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/scratch_board.h"

namespace korva::testing {
namespace {

// A handle the test holds open as the board software or a caller's viewer would.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, DWORD access, DWORD share, bool inheritable = false) {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, inheritable};
    handle_ = CreateFileW(std::filesystem::path(path).c_str(), access, share, &attributes,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "cannot open " << path;
  }
  ~HeldOpen() { Close(); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

  HANDLE Get() const { return handle_; }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    }
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

using WindowsHostTest = ScratchBoard;

TEST_F(WindowsHostTest, ReadsTheLogWhileTheBoardHoldsItOpenForWriting) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  const HeldOpen board_log(Path("logs/gt.log"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const HeldOpen board_control(Path("KORVA.CTL"), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE);
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(outcome.exit_status, 0);
}

TEST_F(WindowsHostTest, AGraphHeldOpenByAReaderIsReplacedOnceTheReaderLetsGo) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);

  // A viewer that never lets go: the run gives up, and the old graph stays whole.
  {
    const HeldOpen viewer(Path("out/graph.txt"), GENERIC_READ, FILE_SHARE_READ);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.standard_output, kUpToTheLog + kErrorLines);
    const std::string reason =
        "korva: cannot replace, within 5 seconds (another program may hold it open), the graph "
        "file out\\graph.txt: ";
    EXPECT_EQ(outcome.standard_error.substr(0, reason.size()), reason);
    EXPECT_EQ(outcome.exit_status, 1);
  }
  EXPECT_EQ(Read("out/graph.txt"), kOldGraph);
  EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph) << "no temporary file is left";

  // A viewer that lets go after a moment: the run waits for it.
  auto viewer = std::make_unique<HeldOpen>(Path("out/graph.txt"), GENERIC_READ, FILE_SHARE_READ);
  std::thread let_go([&viewer] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    viewer->Close();
  });
  const Outcome outcome = Run();
  let_go.join();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph);
}

TEST_F(WindowsHostTest, TheReplacedGraphKeepsItsAttributes) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  const std::filesystem::path graph = Path("out/graph.txt");
  ASSERT_NE(SetFileAttributesW(graph.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), 0);
  const Outcome kept = Run();
  EXPECT_EQ(kept.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(GetFileAttributesW(graph.c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(WindowsHostTest, AReadOnlyGraphIsRefusedAndLeftWhole) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  const std::filesystem::path graph = Path("out/graph.txt");
  ASSERT_NE(SetFileAttributesW(graph.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  const Outcome refused = Run();
  EXPECT_EQ(refused.standard_error, "korva: the graph file out\\graph.txt is read-only\r\n");
  EXPECT_EQ(refused.exit_status, 1);
  SetFileAttributesW(graph.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Read("out/graph.txt"), kOldGraph);
  EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph);
}

// The file's access list in the host's own notation, empty when it cannot be read.
std::wstring AccessList(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(std::filesystem::path(path).c_str(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return L"";
  }
  wchar_t* text = nullptr;
  std::wstring list;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr) != 0) {
    list = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return list;
}

TEST_F(WindowsHostTest, TheReplacedGraphKeepsItsAccessList) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  // Everyone may read it, its owner may do anything, and nothing is inherited.
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_NE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FR;;;WD)(A;;FA;;;OW)",
                                                                 SDDL_REVISION_1, &wanted, nullptr),
            0);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  GetSecurityDescriptorDacl(wanted, &present, &list, &defaulted);
  const DWORD set = SetNamedSecurityInfoW(
      std::filesystem::path(Path("out/graph.txt")).wstring().data(), SE_FILE_OBJECT,
      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
      nullptr);
  LocalFree(wanted);
  const std::wstring before = AccessList(Path("out/graph.txt"));
  if (set != ERROR_SUCCESS || before.find(L"D:P") != 0) {
    GTEST_SKIP() << "access lists are not kept here";
  }
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(AccessList(Path("out/graph.txt")), before);
}

TEST_F(WindowsHostTest, AGraphThatIsALinkKeepsTheLinkAndItsTargetIsReplaced) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/shown.txt", kOldGraph);
  const std::filesystem::path link = Path("out/graph.txt");
  if (CreateSymbolicLinkW(link.c_str(), std::filesystem::path(Path("out/shown.txt")).c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) {
    GTEST_SKIP() << "no symbolic links here";
  }
  if (!std::filesystem::is_symlink(link)) {
    GTEST_SKIP() << "links made here do not show as links";
  }
  ASSERT_EQ(Read("out/graph.txt"), kOldGraph);
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Read("out/shown.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(EntriesOf("out"), (std::vector<std::string>{kLockFile, "graph.txt", "shown.txt"}));
}

TEST_F(WindowsHostTest, TheHiddenFilesOfEndedRunsAreRemovedByTheNextRun) {
  // A run ended from outside (the task manager, a power cut) leaves its hidden file,
  // named with twelve random characters; the next run removes those of its own graph
  // that are its user's, and nothing else.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  const std::vector<std::string> left = {"graph.txt.korva-0123456789ab",
                                         "graph.txt.korva-zyxwvutsrqpo"};
  const std::vector<std::string> kept = {"graph.txt.korva-kept", "other.txt.korva-0123456789ab"};
  for (const std::vector<std::string>* names : {&left, &kept}) {
    for (const std::string& name : *names) {
      Write("out/" + name, "");
      SetFileAttributesW(std::filesystem::path(Path("out/" + name)).c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
  }
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), kLockFileAndGraph.begin(), kLockFileAndGraph.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(EntriesOf("out"), expected);
}

TEST_F(WindowsHostTest, NobodyChangesTheGraphWhileTheInterpreterShowsIt) {
  // A stand-in interpreter holds the run in its display. Meanwhile another program (this
  // test) may not open the graph to write it, rename a file of its own over it or remove
  // it, while a reader such as "type" may still open it; once the run is over, it may.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("planted.txt", kOldGraph);
  const std::wstring graph = std::filesystem::path(Path("out/graph.txt")).wstring();
  const std::wstring planted = std::filesystem::path(Path("planted.txt")).wstring();
  const StartedRun run =
      StartKorvaIn(board_, Path("../run.out"),
                   {{"COMSPEC", InterpreterStandIn()}, {"KORVA_STAND_IN_HOLD", "1"}});
  for (int waited = 0; waited < 600 && !Exists("held"); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(Exists("held"));
  const auto writable = [&graph] {
    const HANDLE writer = CreateFileW(graph.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (writer != INVALID_HANDLE_VALUE) {
      CloseHandle(writer);
    }
    return writer != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : error;
  };
  EXPECT_EQ(writable(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(MoveFileExW(planted.c_str(), graph.c_str(), MOVEFILE_REPLACE_EXISTING), 0);
  EXPECT_EQ(DeleteFileW(graph.c_str()), 0);
  {
    const HANDLE reader =
        CreateFileW(graph.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a reader as type could not open it";
    if (reader != INVALID_HANDLE_VALUE) {
      CloseHandle(reader);
    }
  }
  Write("release", "");
  EXPECT_EQ(EndOfRun(run), 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(Read("planted.txt"), kOldGraph);
  EXPECT_EQ(writable(), static_cast<DWORD>(ERROR_SUCCESS)) << "held after the run";
}

TEST_F(WindowsHostTest, TheInterpreterInheritsOnlyTheStandardHandles) {
  LayOut(BoardLines{}, "");
  // Inheritable in korva's parent, so inheritable in korva too.
  const HeldOpen inherited(root_ + "/inherited-file", GENERIC_READ, FILE_SHARE_READ, true);
  std::ostringstream value;
  value << std::hex << reinterpret_cast<std::uintptr_t>(inherited.Get());
  const Outcome outcome =
      Run({{"COMSPEC", InterpreterStandIn()}, {"KORVA_STAND_IN_HANDLE", value.str()}});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("handle"), "not inherited");
}

}  // namespace
}  // namespace korva::testing
