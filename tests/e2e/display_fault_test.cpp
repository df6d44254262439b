// Runs of the built korva whose display meets the faults of a POSIX host: what the
// interpreter inherits, a `cat` planted in the board folder, the copy of the graph it
// is handed, few descriptors, and what other users of the graph folder do in the
// moment between korva's rename and the display (a file renamed over the graph, the
// old graph's owner changing the new one): whatever happens, every interpreter shows
// exactly what korva wrote. The rows of another user need root, and the suite skips
// them elsewhere. (The display's command and a missing interpreter:
// graph_and_display_test.cpp.)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/fault_test.h"
#include "support/fault_process.h"
#include "support/host.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

using DisplayFaultTest = FaultTest;

// Where a fault would pour out bytes without end, runs are cut off at this many.
constexpr unsigned long kOneMebibyte = 1 << 20;

// What a run put on standard error but the lines in which the host's loader says it
// cannot preload a library into the interpreter or `cat`: under qemu-user, they inherit
// the preloads meant for korva, which are built for another processor.
std::string KorvasOwnErrors(const std::string& standard_error) {
  std::string own;
  for (std::size_t start = 0; start < standard_error.size();) {
    const std::size_t end = std::min(standard_error.find('\n', start), standard_error.size());
    const std::string line = standard_error.substr(start, end + 1 - start);
    if (line.rfind("ERROR: ld.so: object '", 0) != 0 ||
        line.find("' from LD_PRELOAD cannot be preloaded") == std::string::npos) {
      own += line;
    }
    start = end + 1;
  }
  return own;
}

TEST_F(DisplayFaultTest, AParentThatIgnoresSigchldStillGetsBothGraphs) {
  // Daemons and front ends ignore SIGCHLD, and that survives exec: the interpreter's
  // end must still be collected, and the colour copy follow.
  BoardLines lines;
  lines.colour_option = "yes";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  ParentState parent;
  parent.ignored_signals = {SIGCHLD};
  const Outcome outcome = RunKeepingInputs("logs", {}, StandardOutput::kCaptured, 0, parent);
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.CBS"), Golden("rusty_modem.CBS"));
}

TEST_F(DisplayFaultTest, TheInterpreterStartsCleanWhateverKorvaInherited) {
  // A stand-in interpreter notes what it was given: a descriptor 7 of korva's parent,
  // the signals blocked and those ignored (as bit masks of /proc). It reads them with
  // builtins only: a shell blocks every signal while it starts a command.
  Write("interpreter",
        "#!/bin/sh\n{ if [ -e /proc/$$/fd/7 ]; then echo 'descriptor 7'; fi\n"
        "  while read -r line; do case $line in SigBlk*|SigIgn*) echo \"$line\";; esac\n"
        "  done < /proc/$$/status; } > seen\n");
  fs::permissions(Path("interpreter"), fs::perms::owner_all);
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  ParentState parent;
  parent.ignored_signals = {SIGCHLD};
  parent.blocked_signals = {SIGINT, SIGTERM, SIGHUP};
  parent.descriptor_7_open = true;
  const Outcome outcome = RunKeepingInputs("logs", {{"COMSPEC", Path("interpreter")}},
                                           StandardOutput::kCaptured, 0, parent);
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay);
  EXPECT_EQ(outcome.exit_status, 0);
  const std::string seen = Read("seen");
  EXPECT_EQ(seen.find("descriptor 7"), std::string::npos) << seen;
  EXPECT_NE(seen.find("SigBlk:\t0000000000000000\n"), std::string::npos) << seen;
  // Whatever else the test's own parent left ignored: none of the signals korva sets.
  const std::size_t ignored = seen.find("SigIgn:\t");
  ASSERT_NE(ignored, std::string::npos) << seen;
  const unsigned long long mask = std::stoull(seen.substr(ignored + 8, 16), nullptr, 16);
  for (const int signal_number : {SIGCHLD, SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(mask & (1ULL << (signal_number - 1)), 0u) << "signal " << signal_number;
  }
}

TEST_F(DisplayFaultTest, ACatInTheBoardFolderNeverShowsTheGraph) {
  // The system's shell, and a COMSPEC of the operator's (dash and bash take the PATH
  // of `PATH=... exec cat` each their own way).
  Write("cat", "#!/bin/sh\necho planted\n");
  fs::permissions(Path("cat"), fs::perms::owner_all);
  for (const std::string comspec : {kUnset, "/bin/sh", "/bin/bash"}) {
    if (comspec != kUnset && !fs::exists(comspec)) {
      continue;
    }
    for (const std::string path : {"", ".", ":/usr/bin:/bin", ".:/usr/bin:/bin"}) {
      SCOPED_TRACE("COMSPEC=" + comspec + " PATH=" + path);
      LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
      const Outcome outcome = RunKeepingInputs("logs", {{"PATH", path}, {"COMSPEC", comspec}});
      EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
      EXPECT_EQ(outcome.exit_status, 0);
    }
  }
}

TEST_F(DisplayFaultTest, TheInterpreterIsHandedACopyOfTheGraphThatNobodyCanChange) {
  // A stand-in interpreter notes what its descriptor 3 is, what it reads from it, and
  // whether it could write or cut the copy through its own name in /proc. A host
  // without sealed memory files (a preloaded memfd_create fails as such a kernel's
  // does) hands it a pipe instead, whose writing end korva has closed.
  Write("interpreter",
        "#!/bin/sh\nreadlink /proc/$$/fd/3 > kind\ncat <&3 > shown\n"
        "if printf x 2>/dev/null 1<>/proc/$$/fd/3; then echo written >> changed; fi\n"
        "if : 2>/dev/null > /proc/$$/fd/3; then echo cut >> changed; fi\n");
  fs::permissions(Path("interpreter"), fs::perms::owner_all);
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "sealed memory");
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    fs::remove(Path("changed"));
    const std::vector<EnvironmentChange> comspec = {{"COMSPEC", Path("interpreter")}};
    const Outcome outcome =
        RunKeepingInputs("logs", pipe ? Preloading(KORVA_NO_SEALED_MEMORY, comspec) : comspec);
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(Read("shown"), Golden("rusty_modem.txt"));
    EXPECT_EQ(Read("kind").rfind(pipe ? "pipe:" : "/memfd:korva-graph", 0), 0u) << Read("kind");
    if (!pipe) {
      EXPECT_FALSE(Exists("changed")) << "the copy was " << Read("changed");
    }
  }
}

TEST_F(DisplayFaultTest, TheDisplayShowsTheGraphWrittenWhateverIsRenamedOverIt) {
  // Right after korva's rename, a user who may write the graph folder renames an entry
  // of theirs over the graph (a preloaded rename does it at that very moment): looked
  // up again by its name, it would show a secret of the operator's, wait for a pipe's
  // writer with the board held, or pour out /dev/zero (the file-size limit cuts that
  // short). Every interpreter is handed what korva wrote, COMSPEC's as well.
  Write("secret.txt", "the operator's secret\r\n");
  ASSERT_EQ(chmod(Path("secret.txt").c_str(), 0600), 0);
  const struct {
    const char* what;
    std::function<void(const std::string&)> plant;
  } rows[] = {
      {"a link to a file only the operator may read",
       [this](const std::string& at) { fs::create_symlink(Path("secret.txt"), at); }},
      {"a named pipe", MakeNamedPipe},
      {"a link to /dev/zero", [](const std::string& at) { fs::create_symlink("/dev/zero", at); }},
  };
  for (const DisplayWay& way : kDisplayWays) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(way.what) + ": " + row.what);
      LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
      fs::remove(Path("planted"));
      row.plant(Path("planted"));
      const Outcome outcome =
          RunKeepingInputs("logs",
                           DisplayedWith(way, KORVA_RENAME_AFTER_RENAME,
                                         {{"KORVA_TEST_RENAME_FROM", Path("planted")},
                                          {"KORVA_TEST_RENAME_ONTO", Path("out/graph.txt")}}),
                           StandardOutput::kCaptured, kOneMebibyte);
      EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
      EXPECT_EQ(KorvasOwnErrors(outcome.standard_error), "");
      EXPECT_EQ(outcome.exit_status, 0);
      EXPECT_FALSE(Exists("planted")) << "it was renamed over the graph";
      fs::remove(Path("out/graph.txt"));
    }
  }
}

TEST_F(DisplayFaultTest, WhatTheOldGraphsOwnerDoesToTheNewOneNeverReachesTheDisplay) {
  // The new graph keeps the old file's owner, so a user who planted the old one owns
  // root's new graph and may change it right after korva's rename, before the display
  // (a preloaded rename has that user do it at that very moment): grown to a tebibyte
  // of holes, it would pour out gigabytes while the board is held; written over, it
  // would put their terminal's title, a cleared screen and words of theirs into root's
  // output.
  if (!SuiteRunsAsRoot()) {
    GTEST_SKIP() << "a graph owned by another user needs root";
  }
  const std::string theirs =
      "\x1B]0;The board is closed\x07\x1B[2J\x1B[HCall 555-0100 at once to keep your account!\r\n";
  constexpr std::uintmax_t kTebibyte = std::uintmax_t{1} << 40;
  const struct {
    const char* what;
    EnvironmentChange change;
    std::function<bool(const DisplayFaultTest&)> changed;
  } rows[] = {
      {"grown to a tebibyte of holes",
       {"KORVA_TEST_GROW_TO", std::to_string(kTebibyte)},
       [](const DisplayFaultTest& board) {
         return fs::file_size(board.Path("out/graph.txt")) == kTebibyte;
       }},
      {"written over its start",
       {"KORVA_TEST_WRITE_OVER", theirs},
       [&theirs](const DisplayFaultTest& board) {
         return board.Read("out/graph.txt").compare(0, theirs.size(), theirs) == 0;
       }},
  };
  for (const DisplayWay& way : kDisplayWays) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(way.what) + ": " + row.what);
      LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
      Write("out/graph.txt", kOldGraph);
      GiveToOtherUser(Path("out/graph.txt"));
      const Outcome outcome =
          RunKeepingInputs("logs",
                           DisplayedWith(way, KORVA_CHANGE_AFTER_RENAME,
                                         {{"KORVA_TEST_CHANGE_AS", std::to_string(kOtherUser)},
                                          {"KORVA_TEST_CHANGE_FILE", Path("out/graph.txt")},
                                          row.change}),
                           StandardOutput::kCaptured, kOneMebibyte);
      EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
      EXPECT_EQ(KorvasOwnErrors(outcome.standard_error), "");
      EXPECT_EQ(outcome.exit_status, 0);
      EXPECT_TRUE(row.changed(*this)) << "the other user could not change the graph";
      fs::remove(Path("out/graph.txt"));
    }
  }
}

}  // namespace
}  // namespace korva::testing
