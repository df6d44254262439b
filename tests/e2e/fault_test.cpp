// Runs of the built korva into faults that only a POSIX host makes: a console that
// cannot be written, file-size limits, named pipes and devices as inputs, inputs of a
// hundred megabytes on one line and a sparse log of terabytes, the signals and
// descriptors a parent leaves, signals and kills while the graph is written, a folder
// that keeps what is made in it, and runs that overlap. Each run must end with exactly
// the output up to the fault, the two error lines and exit status 1 (or run normally
// where nothing is at fault), and leave the control file and the call log as they
// were, modification times included. (Folders other users share:
// shared_folder_test.cpp; what reaches the display: display_fault_test.cpp.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "e2e/fault_test.h"
#include "platform/posix/descriptor.h"  // kDescriptorsARunNeeds
#include "support/fault_process.h"
#include "support/host.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(FaultTest, AConsoleThatCannotBeWrittenEndsTheRunWithAShortReport) {
  const struct {
    const char* what;
    StandardOutput output;
    std::string report;
  } rows[] = {
      {"a full device", StandardOutput::kFullDevice,
       "korva: cannot write standard output: No space left on device\n"},
      {"a pipe nobody reads", StandardOutput::kClosedPipe,
       "korva: cannot write standard output: Broken pipe\n"},
      {"no standard output", StandardOutput::kClosed,
       "korva: cannot write standard output: Bad file descriptor\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    const Outcome outcome = RunKeepingInputs("logs", {}, row.output);
    EXPECT_EQ(outcome.standard_error, row.report) << "no key prompt without a terminal";
    EXPECT_EQ(outcome.exit_status, 1) << "not killed by SIGPIPE (141)";
    EXPECT_FALSE(Exists("out/graph.txt")) << "the banner failed, before any file";
  }
}

TEST_F(FaultTest, AConsoleThatFillsUpMidLineKeepsWhatWasWritten) {
  // No control file: the banner and the error lines are the whole output. The limit
  // cuts it inside the banner, inside the first error line, or right after it.
  const std::string whole = kBanner + kErrorLines;
  const std::size_t first_error_line = kErrorLines.find('\n') + 1;
  for (const std::size_t limit :
       {std::size_t{100}, kBanner.size() + 30, kBanner.size() + first_error_line}) {
    SCOPED_TRACE(limit);
    const Outcome outcome = RunKeepingInputs("logs", {}, StandardOutput::kCaptured, limit);
    EXPECT_EQ(outcome.standard_output, whole.substr(0, limit));
    EXPECT_EQ(outcome.standard_error, "korva: cannot write standard output: File too large\n");
    EXPECT_EQ(outcome.exit_status, 1);
  }
}

TEST_F(FaultTest, AFileSizeLimitLeavesTheOldGraphWhole) {
  // Without SIGXFSZ ignored the host would kill korva at the limit.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  const Outcome outcome = RunKeepingInputs("logs", {}, StandardOutput::kCaptured, 1000);
  EXPECT_EQ(outcome.standard_output, kUpToTheLog + kErrorLines);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(Read("out/graph.txt"), kOldGraph);
  EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph) << "no temporary file";
}

TEST_F(FaultTest, NamedPipesAndDevicesAreNoInputsToRead) {
  // Each would block the run for good: a pipe waits for its other end, /dev/zero never
  // ends (its bytes 0 vanish from lines), and the log must be read three times anyway.
  // (A graph file that is a pipe or a device: broken_board_test.cpp.)
  const auto zero = [](const std::string& path) { fs::create_symlink("/dev/zero", path); };
  const struct {
    const char* what;
    std::string path;
    std::function<void(const std::string&)> make;
    std::string output;
  } rows[] = {
      {"a control file that is /dev/zero", "KORVA.CTL", zero, kBanner + kErrorLines},
      {"a control file that is a named pipe", "KORVA.CTL", MakeNamedPipe, kBanner + kErrorLines},
      {"a log that is /dev/zero", "logs/gt.log", zero, kUpToTheLog + kErrorLines},
      {"a log that is a named pipe", "logs/gt.log", MakeNamedPipe, kUpToTheLog + kErrorLines},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    fs::remove(Path(row.path));
    row.make(Path(row.path));
    const Outcome outcome = RunKeepingInputs("logs");
    EXPECT_EQ(outcome.standard_output, row.output);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_FALSE(fs::is_regular_file(Path(row.path))) << "left as it was";
    fs::remove(Path(row.path));
  }
}

TEST_F(FaultTest, InputsOfAHundredMegabytesOnOneLine) {
  const std::string one_line(100 << 20, 'x');

  // A control file of one line is short of 12 lines.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("KORVA.CTL", one_line);
  const Outcome control = RunKeepingInputs("logs");
  EXPECT_EQ(control.standard_output, kBanner + kErrorLines);
  EXPECT_EQ(control.exit_status, 1);
  EXPECT_FALSE(Exists("out/graph.txt"));

  // A log of one line is read whole and counted: the same run as for that call alone.
  std::string call = AnsweredToday("14");
  call.resize(call.size() - 2);
  LayOut(BoardLines{}, call);
  const Outcome short_log = RunKeepingInputs("logs");
  const std::string short_graph = Read("out/graph.txt");
  LayOut(BoardLines{}, call + one_line);
  const Outcome long_log = RunKeepingInputs("logs");
  EXPECT_EQ(long_log.standard_output, short_log.standard_output);
  EXPECT_EQ(long_log.standard_output, kUpToTheDisplay + short_graph);
  EXPECT_EQ(long_log.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), short_graph);
  EXPECT_NE(short_graph, Golden("empty_day.txt")) << "the call was counted";
}

TEST_F(FaultTest, ALogThatReportsNoSizeReadsAsEmpty) {
  // Files of /proc say they hold 0 bytes and then give more (or, as /proc/kmsg, wait
  // for ever); the log is read no further than the size it had when opened. Here the
  // "more" is korva's own environment, which holds an answered call of today.
  LayOut(BoardLines{}, "");
  fs::remove(Path("logs/gt.log"));
  fs::create_symlink("/proc/self/environ", Path("logs/gt.log"));
  ASSERT_EQ(fs::file_size("/proc/self/environ"), 0u);
  const Outcome outcome = RunKorvaWithFaults(
      board_, {{"KORVA_TEST_CALL", "\r\n" + AnsweredToday("14")}}, StandardOutput::kCaptured);
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("empty_day.txt"));
  EXPECT_EQ(outcome.exit_status, 0);
}

TEST_F(FaultTest, ATimeZoneThatNamesANamedPipeIsTakenAsUtc) {
  // The C library would wait for the pipe's writer before the first line; the run
  // guard ends a run that hangs (exit status 142).
  MakeNamedPipe(Path("zone"));
  const std::vector<std::vector<EnvironmentChange>> rows = {
      {{"TZ", ":" + Path("zone")}},
      {{"TZ", Path("zone")}},
      {{"TZ", "zone"}, {"TZDIR", board_}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0].second);
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    const Outcome outcome = RunKeepingInputs("logs", row);
    EXPECT_EQ(outcome.standard_output.substr(0, kBanner.size() + kProgress.size() + 4),
              kUpToTheDisplay);
    EXPECT_EQ(outcome.standard_output.size(),
              kBanner.size() + kProgress.size() + 4 + Golden("rusty_modem.txt").size());
    EXPECT_EQ(outcome.exit_status, 0);
    const Outcome check = RunKorvaWithArguments(board_, {"--check"}, row);
    const std::string notes = NotesUnwrapped(check.standard_output);
    EXPECT_NE(notes.find("  Note: the time zone file "), std::string::npos)
        << check.standard_output;
    EXPECT_NE(notes.find(" is a named pipe, so the time zone is UTC"), std::string::npos);
    EXPECT_EQ(check.exit_status, 0);
  }
}

// The temporary files of one graph named `name` in a folder's entries.
std::vector<std::string> TemporaryFilesOf(const std::string& name,
                                          const std::vector<std::string>& entries) {
  const std::string prefix = "." + name + ".korva-";
  std::vector<std::string> found;
  for (const std::string& entry : entries) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      found.push_back(entry);
    }
  }
  return found;
}

TEST_F(FaultTest, ASignalWhileTheGraphIsWrittenLeavesTheOldGraphAndNoTemporaryFile) {
  // The signal arrives when the new file holds every byte but has not replaced the
  // old one (a preloaded fsync raises it); korva then ends as that signal ends it:
  // every signal whose default ends a process, and that a process may catch (the
  // operator's keys, a shutdown, a timer or limit of the shell, a board's own).
  const std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,  SIGUSR2,
                                    SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMAX};
  for (const int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    if (signal_number == SIGRTMAX && kUnderUserModeEmulator) {
      continue;  // qemu-user keeps the last real-time signal for itself
    }
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    Write("out/graph.txt", kOldGraph);
    const Outcome outcome = RunKeepingInputs(
        "logs", Preloading(KORVA_RAISE_AT_FSYNC,
                           {{"KORVA_TEST_RAISE_AT_FSYNC", std::to_string(signal_number)}}));
    EXPECT_EQ(outcome.standard_output, kUpToTheLog);
    EXPECT_EQ(outcome.exit_status, 128 + signal_number);
    EXPECT_EQ(Read("out/graph.txt"), kOldGraph);
    EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph) << "no temporary file";
  }
}

TEST_F(FaultTest, ASignalTheParentIgnoresStaysIgnoredWhileTheGraphIsWritten) {
  // nohup and background jobs start korva with such signals ignored: raised when the
  // new file holds every byte (a preloaded fsync raises it), it ends nothing.
  for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    Write("out/graph.txt", kOldGraph);
    ParentState parent;
    parent.ignored_signals = {signal_number};
    const Outcome outcome =
        RunKeepingInputs("logs",
                         Preloading(KORVA_RAISE_AT_FSYNC,
                                    {{"KORVA_TEST_RAISE_AT_FSYNC", std::to_string(signal_number)}}),
                         StandardOutput::kCaptured, 0, parent);
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
    EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph);
  }
}

TEST_F(FaultTest, TheTemporaryFilesOfKilledRunsAreRemovedByTheNextRun) {
  // SIGKILL cannot be caught: a run killed while it writes leaves its temporary file,
  // under a name of twelve random characters that nobody could have made first. The
  // next run removes those of its own graph that are its user's, and nothing else.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  for (int run = 0; run < 2; ++run) {
    const Outcome killed = RunKeepingInputs(
        "logs",
        Preloading(KORVA_RAISE_AT_FSYNC, {{"KORVA_TEST_RAISE_AT_FSYNC", std::to_string(SIGKILL)}}));
    EXPECT_EQ(killed.exit_status, 128 + SIGKILL);
  }
  const std::vector<std::string> left = TemporaryFilesOf("graph.txt", EntriesOf("out"));
  ASSERT_EQ(left.size(), 2u) << "two killed runs, two names";
  for (const std::string& name : left) {
    EXPECT_EQ(name.size(), std::string(".graph.txt.korva-").size() + 12) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 17), std::string::npos)
        << name;
  }
  EXPECT_EQ(Read("out/graph.txt"), kOldGraph);

  std::vector<std::string> kept = {".graph.txt.korva-kept", ".other.txt.korva-0123456789ab"};
  if (geteuid() == 0) {
    kept.push_back(".graph.txt.korva-0123456789ab");  // another user's
  }
  for (const std::string& name : kept) {
    Write("out/" + name, "");
  }
  if (geteuid() == 0) {
    ASSERT_EQ(chown(Path("out/.graph.txt.korva-0123456789ab").c_str(), kOtherUser, kOtherUser), 0);
  }
  const Outcome outcome = RunKeepingInputs("logs");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  kept.insert(kept.end(), kLockFileAndGraph.begin(), kLockFileAndGraph.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(EntriesOf("out"), kept);
}

// Sets or clears the append-only flag of a folder (chattr +a); false where the file
// system or the user cannot.
bool MakeAppendOnly(const std::string& folder, bool append_only) {
  const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int flags = 0;
  bool done = directory >= 0 && ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0;
  flags = append_only ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ioctl(directory, FS_IOC_SETFLAGS, &flags) == 0;
  if (directory >= 0) {
    close(directory);
  }
  return done;
}

TEST_F(FaultTest, AnAppendOnlyGraphFolderIsRefusedBeforeAnythingIsWritten) {
  // Such a folder lets a file be made but neither renamed nor removed: a run would
  // leave its new file there and the old graph in place, and a check's trial file would
  // stay too.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  if (!MakeAppendOnly(Path("out"), true)) {
    GTEST_SKIP() << "append-only folders need root and a file system that has them";
  }
  const Outcome outcome = RunKeepingInputs("logs");
  const Outcome check = RunWith({"--check"});
  const std::vector<std::string> entries = EntriesOf("out");
  EXPECT_TRUE(MakeAppendOnly(Path("out"), false));
  const std::string reason =
      "korva: the graph folder out/ is append-only (chattr +a), so korva could make its new "
      "file there but never rename it over out/graph.txt nor remove it: clear the flag "
      "(chattr -a out/)\n";
  EXPECT_EQ(outcome.standard_output, kUpToTheLog + kErrorLines);
  EXPECT_EQ(outcome.standard_error, reason);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(check.standard_error, reason);
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_EQ(Read("out/graph.txt"), kOldGraph);
  EXPECT_EQ(entries, kLockFileAndGraph) << "nothing left";
}

TEST_F(FaultTest, TooFewFileDescriptorsAreNamedAsSuchWhereverTheyRunOut) {
  // A run writing both graphs needs kDescriptorsARunNeeds descriptors at once, the
  // display's shell included; with fewer (`ulimit -n`), whichever call finds none left
  // fails the run (the display's start, where korva's own calls had enough), and its
  // reason must say that descriptors are short, never that a file is missing, nor leave
  // the shell to fail in its own words and show nothing. Below 4 korva cannot even start.
  if (kUnderUserModeEmulator || kUnderSanitizers) {
    GTEST_SKIP() << (kUnderSanitizers ? "the sanitizers' runtime" : "qemu-user")
                 << " opens files of its own within korva's limit";
  }
  const std::string shown_graph = Golden("rusty_modem.txt");
  BoardLines lines;
  lines.colour_option = "yes";
  for (int limit = 4; limit <= kDescriptorsARunNeeds; ++limit) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    LayOut(lines, LogWithTally(kRustyModemCalls));
    Write("out/graph.txt", kOldGraph);
    fs::remove(Path("out/graph.CBS"));
    ParentState parent;
    parent.descriptor_limit = limit;
    const Outcome outcome = RunKeepingInputs("logs", {}, StandardOutput::kCaptured, 0, parent);
    EXPECT_TRUE(TemporaryFilesOf("graph.txt", EntriesOf("out")).empty());
    EXPECT_TRUE(TemporaryFilesOf("graph.CBS", EntriesOf("out")).empty());
    if (outcome.exit_status == 0) {
      EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + shown_graph);
      EXPECT_EQ(outcome.standard_error, "");
      EXPECT_EQ(Read("out/graph.CBS"), Golden("rusty_modem.CBS"));
      continue;
    }
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_LT(limit, kDescriptorsARunNeeds) << "a run fails with as many as it needs";
    const std::string shortage =
        ": Too many open files: korva has too few file descriptors "
        "(ulimit -n " +
        std::to_string(limit) + "); it needs at least " + std::to_string(kDescriptorsARunNeeds) +
        "\n";
    const std::string& reason = outcome.standard_error;
    EXPECT_TRUE(reason.size() > shortage.size() &&
                reason.compare(reason.size() - shortage.size(), shortage.size(), shortage) == 0)
        << reason;
    const std::string graph = Read("out/graph.txt");
    EXPECT_TRUE(graph == kOldGraph || graph == shown_graph) << "the old graph, or the new";
  }
}

TEST_F(FaultTest, ASparseLogOfTerabytesTakesAsLongAsTheDataItHolds) {
  // A hole reads as bytes 0, which no line shows: a run that read the 15 TiB of this
  // log would hold the board for about a day (the run guard ends it after two
  // minutes), where skipping the holes gives the same graph at once.
  const std::string before = AnsweredToday("09") + AnsweredToday("09");
  const std::string after = AnsweredToday("14");
  LayOut(BoardLines{}, before + after);
  const Outcome whole = RunKorvaWithFaults(board_, {}, StandardOutput::kCaptured);
  const std::string graph = Read("out/graph.txt");
  ASSERT_EQ(whole.exit_status, 0);

  const off_t tebibyte = off_t{1} << 40;
  const int log = open(Path("logs/gt.log").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(log, 0);
  const bool sparse =
      write(log, before.data(), before.size()) == static_cast<ssize_t>(before.size()) &&
      pwrite(log, after.data(), after.size(), 7 * tebibyte) == static_cast<ssize_t>(after.size()) &&
      ftruncate(log, 15 * tebibyte) == 0;
  close(log);
  if (!sparse) {
    GTEST_SKIP() << "the file system here holds no sparse file of 15 TiB";
  }
  const Outcome outcome = RunKorvaWithFaults(board_, {}, StandardOutput::kCaptured);
  EXPECT_EQ(outcome.standard_output, whole.standard_output);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), graph);
  EXPECT_EQ(RunWith({"--check"}).exit_status, 0) << "the check reads the log too";
}

// Two boards whose control file is one file (hard links), each with its own log, both
// drawing into one graph folder: runs started together must take turns.
class OverlappingRunsTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    BoardLines lines;
    lines.graph_directory = "../out";
    lines.colour_option = "yes";
    Write("a/KORVA.CTL", lines.File());
    Write("a/logs/gt.log", LogWithTally(kRustyModemCalls));
    MakeDirectory("b/logs");
    fs::create_hard_link(Path("a/KORVA.CTL"), Path("b/KORVA.CTL"));
    std::array<int, 24> other{};
    other.fill(3);
    Write("b/logs/gt.log", LogWithTally(other));
    MakeDirectory("out");
  }

  // What a board's run alone shows and writes.
  struct Drawn {
    std::string shown;
    std::string plain;
    std::string colour;
  };
  Drawn AloneIn(const std::string& board) {
    EXPECT_EQ(EndOfRun(StartKorvaIn(Path(board), Path(board + ".out"))), 0);
    return Drawn{Read(board + ".out"), Read("out/graph.txt"), Read("out/graph.CBS")};
  }
};

TEST_F(OverlappingRunsTest, TwoRunsAtOnceNeverMixTheirGraphs) {
  const Drawn a = AloneIn("a");
  const Drawn b = AloneIn("b");
  ASSERT_NE(a.plain, b.plain);
  for (int pair = 0; pair < 200; ++pair) {
    SCOPED_TRACE(pair);
    const StartedRun first = StartKorvaIn(Path("a"), Path("a.out"));
    const StartedRun second = StartKorvaIn(Path("b"), Path("b.out"));
    ASSERT_EQ(EndOfRun(first), 0);
    ASSERT_EQ(EndOfRun(second), 0);
    ASSERT_EQ(Read("a.out"), a.shown) << "each run shows its own whole graph";
    ASSERT_EQ(Read("b.out"), b.shown);
    const Drawn left{"", Read("out/graph.txt"), Read("out/graph.CBS")};
    ASSERT_TRUE((left.plain == a.plain && left.colour == a.colour) ||
                (left.plain == b.plain && left.colour == b.colour))
        << "both graph files come from one run";
  }
}

TEST_F(OverlappingRunsTest, TwoBoardsWhoseGraphsLeadIntoOneFolderTakeTurns) {
  // Board b writes into the folder board a writes into, by another way there: a link of
  // korva's own user to it, or another graph directory with the folder in line 1. Both
  // hold the one lock of the folder written, so neither's clean-up takes the other's new
  // file, and the pair of graph files left is one run's.
  const Drawn a = AloneIn("a");
  const struct {
    const char* what;
    std::string graph_directory;
    std::string graph_file_name;
  } ways[] = {
      {"through a link to the folder", "../linked", "graph.txt"},
      {"with the folder in line 1", "..", "out\\graph.txt"},
  };
  fs::create_directory_symlink("out", Path("linked"));
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    fs::remove(Path("b/KORVA.CTL"));
    BoardLines lines;
    lines.graph_directory = way.graph_directory;
    lines.graph_file_name = way.graph_file_name;
    lines.colour_option = "yes";
    Write("b/KORVA.CTL", lines.File());
    const Drawn b = AloneIn("b");
    for (int pair = 0; pair < 50; ++pair) {
      SCOPED_TRACE(pair);
      const StartedRun first = StartKorvaIn(Path("a"), Path("a.out"));
      const StartedRun second = StartKorvaIn(Path("b"), Path("b.out"));
      ASSERT_EQ(EndOfRun(first), 0) << Read("a.out");
      ASSERT_EQ(EndOfRun(second), 0) << Read("b.out");
      const Drawn left{"", Read("out/graph.txt"), Read("out/graph.CBS")};
      ASSERT_TRUE((left.plain == a.plain && left.colour == a.colour) ||
                  (left.plain == b.plain && left.colour == b.colour))
          << "both graph files come from one run";
    }
    EXPECT_EQ(EntriesOf("out"), (std::vector<std::string>{kLockFile, "graph.CBS", "graph.txt"}));
  }
}

TEST_F(OverlappingRunsTest, AReaderNeverSeesAPartialGraph) {
  if (kUnderUserModeEmulator) {
    GTEST_SKIP() << kEmulatorHangsForkingThreads;
  }
  const Drawn a = AloneIn("a");
  const Drawn b = AloneIn("b");
  std::atomic<bool> writing{true};
  std::size_t reads = 0;
  std::size_t partial = 0;
  std::thread reader([&] {
    while (writing) {
      const std::string seen = Read("out/graph.txt");
      partial += seen != a.plain && seen != b.plain;
      ++reads;
    }
  });
  for (int run = 0; run < 100; ++run) {
    EXPECT_EQ(EndOfRun(StartKorvaIn(Path(run % 2 ? "a" : "b"), Path("runs.out"))), 0);
  }
  writing = false;
  reader.join();
  EXPECT_EQ(partial, 0u) << "of " << reads << " reads";
  EXPECT_GT(reads, 100u);
}

}  // namespace
}  // namespace korva::testing
