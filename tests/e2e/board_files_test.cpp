// End-to-end runs about the files a run must leave alone: a graph file that is no
// file for it to write (a device, a named pipe, a directory, one of the run's own
// inputs) is refused before anything is written, and a board that another holds is
// waited for. Each host has devices and messages of its own: rows say where they hold.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "support/held_board.h"
#include "support/host.h"
#include "support/korva_process.h"
#include "support/scratch_board.h"
#ifndef _WIN32
#include "support/fault_process.h"  // MakeNamedPipe
#endif

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

class BoardFilesTest : public ScratchBoard {
 protected:
  // A graph file of the board at the given place that korva must refuse to write.
  struct RefusedGraph {
    const char* what;
    std::string graph_directory;
    std::string graph_file_name;
    std::string progress;
    std::string reason;  // the one line of standard error
    Hosts hosts;
    std::function<void()> check = {};    // what the run must have left alone
    std::function<void()> arrange = {};  // done to the laid-out board
    bool reaches_dev = false;            // a path walked from "/"
  };

  // A POSIX device, /dev/`name`, as the graph file.
  RefusedGraph DeviceFile(const std::string& name, const std::string& progress) const {
    RefusedGraph row{
        "a device as the graph file",
        "/dev",
        name,
        progress,
        "korva: the graph file /dev/" + name + " is a character device, not a regular file\n",
        Hosts::kPosixOnly};
    row.check = [name] { EXPECT_TRUE(fs::is_character_file("/dev/" + name)); };
    row.reaches_dev = true;
    return row;
  }

  // A Windows device name as the graph file.
  RefusedGraph DeviceName(const std::string& name, const std::string& progress) const {
    return {"a device name as the graph file",
            "out",
            name,
            progress,
            "korva: the graph file out\\" + name + " names a device, not a file on a disk\r\n",
            Hosts::kWindowsOnly,
            [this] { EXPECT_EQ(EntriesOf("out"), std::vector<std::string>{}); }};
  }

  // Runs the board of the row (the colour copy asked for) and checks that it ended
  // with the reason before any graph file was written, its inputs untouched.
  void ExpectRefused(const RefusedGraph& row) {
    if (!RunsHere(row.hosts) || (kUnderUserModeEmulator && row.reaches_dev)) {
      return;  // support/host.h says why for the emulator
    }
    SCOPED_TRACE(std::string(row.what) + ": " + row.graph_directory + "/" + row.graph_file_name);
    BoardLines lines;
    lines.graph_directory = row.graph_directory;
    lines.graph_file_name = row.graph_file_name;
    lines.colour_option = "yes";
    fs::remove_all(Path("out"));
    LayOut(lines, LogWithTally(kRustyModemCalls));
    if (row.arrange) {
      row.arrange();
    }
    const Outcome outcome = RunKeepingInputs();
    EXPECT_EQ(outcome.standard_output, kBanner + row.progress + kErrorLines);
    EXPECT_EQ(outcome.standard_error, row.reason);
    EXPECT_EQ(outcome.exit_status, 1);
    if (row.check) {
      row.check();
    }
    EXPECT_FALSE(Exists(row.graph_directory + "/graph.CBS"));
  }

  bool AppearsWithinAMinute(const std::string& relative) const {
    for (int waited = 0; waited < 600 && !Exists(relative); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Exists(relative);
  }

  // The changes that give a run an interpreter that holds it in its display: it makes
  // the file "held" and waits (a minute at most) until a file "release" appears.
  std::vector<EnvironmentChange> HeldInItsDisplay() const {
    if (kWindowsHost) {
      return {{"COMSPEC", InterpreterStandIn()}, {"KORVA_STAND_IN_HOLD", "1"}};
    }
    Write("holding-interpreter",
          "#!/bin/sh\n: > held\nwaited=0\n"
          "while [ ! -e release ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); "
          "done\n");
    fs::permissions(Path("holding-interpreter"), fs::perms::owner_all);
    return {{"COMSPEC", Path("holding-interpreter")}};
  }
};

TEST_F(BoardFilesTest, AGraphFileThatIsNoRegularFileIsRefusedBeforeAnythingIsWritten) {
  const RefusedGraph rows[] = {
      // A device is refused before anything is written: /dev/zero would be shown
      // without end, and /dev/null would pass for a graph written.
      DeviceFile("full", ProgressLine("Creating FULL in /DEV", 30)),
      DeviceFile("zero", ProgressLine("Creating ZERO in /DEV", 30)),
      DeviceFile("null", ProgressLine("Creating NULL in /DEV", 30)),
      {"a graph file that is a link to /dev/zero", "out", "graph.txt", kProgress,
       "korva: the graph file /dev/zero is a character device, not a regular file\n",
       Hosts::kPosixOnly, [this] { EXPECT_TRUE(fs::is_symlink(Path("out/graph.txt"))); },
       [this] { fs::create_symlink("/dev/zero", Path("out/graph.txt")); }, true},
#ifndef _WIN32
      // A pipe would block the run for good, waiting for its other end.
      {"a graph file that is a named pipe", "out", "graph.txt", kProgress,
       "korva: the graph file out/graph.txt is a named pipe, not a regular file\n",
       Hosts::kPosixOnly,
       [this] { EXPECT_FALSE(fs::is_regular_file(Path("out/graph.txt"))) << "left as it was"; },
       [this] { MakeNamedPipe(Path("out/graph.txt")); }},
#endif
      {"a graph directory that is a regular file", "out", "graph.txt", kProgress,
       "korva: the graph directory out (line 2 of KORVA.CTL) cannot be used: Not a directory\n",
       Hosts::kPosixOnly, [this] { EXPECT_EQ(Read("out"), kOldGraph); },
       [this] {
         fs::remove_all(Path("out"));
         Write("out", kOldGraph);
       }},
      {"a graph file name that is a directory", "out", "graph.txt", kProgress,
       "korva: the graph file out/graph.txt is a directory, not a regular file\n",
       Hosts::kPosixOnly, [this] { EXPECT_TRUE(fs::is_empty(Path("out/graph.txt"))); },
       [this] { MakeDirectory("out/graph.txt"); }},
      // Wine, like Windows before 11, takes a device name with an extension for the device.
      DeviceName("NUL", ProgressLine("Creating NUL in OUT", 30)),
      DeviceName("con", ProgressLine("Creating CON in OUT", 30)),
      DeviceName("COM1", ProgressLine("Creating COM1 in OUT", 30)),
      DeviceName("nul.txt", ProgressLine("Creating NUL.TXT in OUT", 28)),
      DeviceName("Aux.log", ProgressLine("Creating AUX.LOG in OUT", 28)),
      DeviceName("LPT1", ProgressLine("Creating LPT1 in OUT", 30)),
  };
  for (const auto& row : rows) {
    ExpectRefused(row);
  }
  EXPECT_FALSE(fs::exists("/dev/full.CBS"));
}

TEST_F(BoardFilesTest, AGraphFileThatIsOneOfTheRunsInputsIsRefused) {
  // Found as the letter-case rule finds them; that the inputs keep their bytes and
  // modification times is checked for every row.
  const RefusedGraph rows[] = {
      {"a graph file that is the call log", "logs", "GT.LOG",
       ProgressLine("Creating GT.LOG in LOGS", 28),
       "korva: the graph file logs/gt.log is the file logs/gt.log that korva reads\n",
       Hosts::kPosixOnly, [this] { EXPECT_FALSE(Exists("logs/GT.LOG")); }},
      {"a graph file that is the control file", ".", "korva.ctl",
       ProgressLine("Creating KORVA.CTL in .", 28),
       "korva: the graph file ./KORVA.CTL is the file KORVA.CTL that korva reads\n",
       Hosts::kPosixOnly, [this] { EXPECT_FALSE(Exists("korva.ctl")); }},
      {"a graph file that is a hard link to the call log", "out", "graph.txt", kProgress,
       "korva: the graph file out/graph.txt is the file logs/gt.log that korva reads\n",
       Hosts::kPosixOnly,
       [this] { EXPECT_EQ(EntriesOf("out"), std::vector<std::string>{"graph.txt"}); },
       [this] { fs::create_hard_link(Path("logs/gt.log"), Path("out/graph.txt")); }},
      {"a graph file that is the call log", "logs", "GT.LOG",
       ProgressLine("Creating GT.LOG in LOGS", 28),
       "korva: the graph file logs\\GT.LOG is the same file as logs\\gt.log, which the run "
       "reads\r\n",
       Hosts::kWindowsOnly},
      {"a graph file that is the control file", ".", "korva.ctl",
       ProgressLine("Creating KORVA.CTL in .", 28),
       "korva: the graph file .\\korva.ctl is the same file as korva.ctl, which the run reads\r\n",
       Hosts::kWindowsOnly},
  };
  for (const auto& row : rows) {
    ExpectRefused(row);
  }
}

TEST_F(BoardFilesTest, ARunWaitsWhileAnotherHoldsTheBoard) {
  BoardLines lines;
  lines.colour_option = "yes";
  LayOut(lines, "");
  // Another program holds the board as korva does: the first run waits for it.
  auto other_program = std::make_unique<HeldBoard>(Path("KORVA.CTL"));
  const StartedRun first = StartKorvaIn(board_, Path("../first.out"), HeldInItsDisplay());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(HasEnded(first));
  EXPECT_FALSE(Exists("out/graph.txt")) << "the run went on while the board was held";
  other_program.reset();

  // Then the first run draws an empty day and is held in its display.
  EXPECT_TRUE(AppearsWithinAMinute("held"));
  EXPECT_EQ(Read("out/graph.txt"), Golden("empty_day.txt"));

  // The second, on a log of many calls, cannot even read the control file meanwhile.
  Write("logs/gt.log", LogWithTally(kRustyModemCalls));
  const StartedRun second = StartKorvaIn(board_, Path("../second.out"));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(HasEnded(second));
  EXPECT_EQ(Read("out/graph.txt"), Golden("empty_day.txt"));

  Write("release", "");
  EXPECT_EQ(EndOfRun(first), 0);
  EXPECT_EQ(EndOfRun(second), 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
  EXPECT_EQ(Read("out/graph.CBS"), Golden("rusty_modem.CBS")) << "both files of one run";
}

}  // namespace
}  // namespace korva::testing
