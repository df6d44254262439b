// End-to-end runs about the graph files and their display: what a failed graph leaves,
// the command handed to the interpreter, and the colour copy.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "support/host.h"
#include "support/korva_process.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

using GraphAndDisplayTest = ScratchBoard;

// The table rows fail after the run has reached the log, so an older graph has to survive. The two
// cases after the loop differ: a missing graph folder stops the run right after its first progress
// line, and a tally one below the limit passes.
TEST_F(GraphAndDisplayTest, GraphFailuresLeaveWhatTheyMust) {
  std::array<int, 24> too_many{};
  // 32768 is one more than a signed 16-bit number can hold. The array `most` below sets the same
  // slot to 32767, so the two pin the limit from both sides.
  too_many[23] = 32768;
  std::array<int, 24> too_many_at_two{};
  // Slots count from zero and the hours from one: index 13 is the hour 14 of the row's name. It
  // shows that the limit holds for an hour in mid-day as well as for the last slot.
  too_many_at_two[13] = 32768;
  std::array<int, 24> most{};
  most[23] = 32767;
  BoardLines no_glyph;
  no_glyph.bar_glyph = "";
  BoardLines long_name;
  long_name.board_name = std::string(82, 'n');
  BoardLines no_directory;
  no_directory.graph_directory = "missing";

  const struct {
    const char* what;
    BoardLines lines;
    std::array<int, 24> calls;
    // Set where the log's place is to be taken by a folder once LayOut has written the file.
    bool log_is_a_directory;
    Hosts hosts;
  } rows[] = {
      {"a gt.log that is a directory", BoardLines{}, {}, true, Hosts::kPosixOnly},
      {"an empty bar glyph", no_glyph, {}, false, Hosts::kBoth},
      {"32768 calls in an hour", BoardLines{}, too_many, false, Hosts::kBoth},
      {"32768 calls in the hour 14", BoardLines{}, too_many_at_two, false, Hosts::kBoth},
      {"a board name of 82 bytes, found after the title line", long_name, {}, false, Hosts::kBoth},
  };
  for (const auto& row : rows) {
    if (!RunsHere(row.hosts)) {
      continue;
    }
    SCOPED_TRACE(row.what);
    // An earlier row may have left gt.log as a folder, and LayOut could not write its file over
    // that. Clearing logs first keeps the rows independent of their order.
    std::filesystem::remove_all(Path("logs"));
    LayOut(row.lines, LogWithTally(row.calls));
    if (row.log_is_a_directory) {
      // The file LayOut wrote has to go before a folder can take its name.
      std::filesystem::remove(Path("logs/gt.log"));
      MakeDirectory("logs/gt.log");
    }
    // Written before the run so that the failure has something to damage: a graph cut short,
    // emptied or replaced would differ from kOldGraph below.
    Write("out/graph.txt", kOldGraph);
    const Outcome outcome = RunKeepingInputs();
    EXPECT_EQ(outcome.standard_output, kUpToTheLog + kErrorLines);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(Read("out/graph.txt"), kOldGraph);
    // The lock file stays after a failed run, so the folder holds it and the old graph.
    EXPECT_EQ(EntriesOf("out"), kLockFileAndGraph) << "no temporary file is left";
  }

  LayOut(no_directory, "");
  // LayOut makes the graph folder that the control file names, so it has to be taken away again.
  // This remove takes an empty folder but throws on one that holds files.
  std::filesystem::remove(Path("missing"));
  const Outcome outcome = Run();
  // The number given to ProgressLine depends on the text: half of 80 less its length, with a half
  // going to the even number. This text has 29 characters, so 51 / 2 = 25.5 gives 26; one of 35
  // characters gives 22.5 and so 22. A new row needs its number worked out the same way.
  EXPECT_EQ(outcome.standard_output,
            kBanner + ProgressLine("Creating GRAPH.TXT in MISSING", 26) + kErrorLines);
  EXPECT_EQ(outcome.exit_status, 1);

  LayOut(BoardLines{}, LogWithTally(most));
  EXPECT_EQ(Run().exit_status, 0) << "32767 calls still fit";
}

TEST_F(GraphAndDisplayTest, TheDisplayCommandMayHoldAtMost124Bytes) {
  // Leading spaces count in the command but not in the progress line, so the progress
  // line stays short while the command grows: "type out\" and the name.
  BoardLines lines;
  // With the colour copy asked for, its absence after the second run shows that the refused
  // display ended the run before that step.
  lines.colour_option = "Yes";
  lines.graph_file_name = std::string(106, ' ') + "graph.txt";
  // "type out\" has 9 bytes and the name 106 + 9 = 115, which makes 124. The limit is counted on
  // this form without quotes, on POSIX hosts too, although their interpreter is given a cat
  // command.
  ASSERT_EQ(("type out\\" + lines.graph_file_name).size(), 124u);
  LayOut(lines, LogWithTally(kRustyModemCalls));
  const Outcome fits = Run();
  EXPECT_EQ(fits.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(fits.exit_status, 0);

  // One more space makes 125 bytes, the first length refused. The progress line drops leading
  // spaces, so the expected output up to the display stays the same.
  lines.graph_file_name = " " + lines.graph_file_name;
  LayOut(lines, LogWithTally(kRustyModemCalls));
  const Outcome too_long = Run();
  EXPECT_EQ(too_long.standard_output, kUpToTheDisplay + kErrorLines);
  EXPECT_EQ(too_long.exit_status, 1);
  // The length is checked after the plain graph has been written, so that file is complete even
  // though the run fails.
  EXPECT_EQ(Read("out/" + lines.graph_file_name), Golden("rusty_modem.txt"));
  // 107 is the 106 spaces of the first run and the one added, since the colour copy keeps the
  // leading spaces of the graph's name.
  EXPECT_FALSE(Exists("out/" + std::string(107, ' ') + "graph.CBS"));
}

TEST_F(GraphAndDisplayTest, AnInterpreterThatCannotStartEndsTheRunAfterThePlainGraph) {
  if (kUnderUserModeEmulator) {
    GTEST_SKIP() << kEmulatorHidesSpawnFailure;
  }
  // Execute bits are the one permission root cannot pass over.
  Write("not-executable", "#!/bin/sh\nexit 0\n");
  // permissions replaces the whole mode by default, so naming read and write alone takes away any
  // execute bit.
  std::filesystem::permissions(Path("not-executable"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
  MakeDirectory("a-directory");
  const struct {
    std::string interpreter;
    // Tells two checks apart: with no old copy, none may appear; with one, its contents must stay,
    // which also catches a run that empties or removes it before it fails.
    bool old_colour_copy;
    Hosts hosts;
  } rows[] = {
      {"no-such-interpreter", false, Hosts::kBoth},
      {"no-such-interpreter", true, Hosts::kPosixOnly},
      {"not-executable", true, Hosts::kPosixOnly},
      {"a-directory", true, Hosts::kPosixOnly},
  };
  for (const auto& row : rows) {
    if (!RunsHere(row.hosts)) {
      continue;
    }
    SCOPED_TRACE(row.interpreter);
    BoardLines lines;
    lines.colour_option = "yes";
    LayOut(lines, LogWithTally(kRustyModemCalls));
    // A copy put there by the row before would make the check for a missing file fail. Removing a
    // file that does not exist is no error here.
    std::filesystem::remove(Path("out/graph.CBS"));
    if (row.old_colour_copy) {
      Write("out/graph.CBS", kOldGraph);
    }
    const Outcome outcome = RunKeepingInputs({{"COMSPEC", Path(row.interpreter)}});
    // The error lines come where the graph would have been shown, as nothing has run to show it.
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + kErrorLines);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
    if (row.old_colour_copy) {
      EXPECT_EQ(Read("out/graph.CBS"), kOldGraph) << "no colour copy after the failure";
    } else {
      EXPECT_FALSE(Exists("out/graph.CBS"));
    }
  }
}

TEST_F(GraphAndDisplayTest, HandsTheInterpreterThePathAsDataAndIgnoresItsStatus) {
  if (!RunsHere(Hosts::kPosixOnly)) {
    GTEST_SKIP() << "a POSIX interpreter takes the path as a positional parameter";
  }
  // A stand-in interpreter that notes each argument on its own line and what its
  // descriptor 3 holds, and fails.
  Write("interpreter",
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args\n"
        "cat <&3 > shown\nexit 3\n");
  std::filesystem::permissions(Path("interpreter"), std::filesystem::perms::owner_all);
  BoardLines lines;
  lines.graph_directory = "out 'x'";
  LayOut(lines, "");
  const Outcome outcome = Run({{"COMSPEC", Path("interpreter")}});
  EXPECT_EQ(outcome.standard_output,
            kBanner + ProgressLine("Creating GRAPH.TXT in OUT 'X'", 26) + kTwoEmptyLines);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("args"), "-c\nPATH=" + StandardUtilityPath() +
                              " LC_ALL=C exec cat <&3 3<&-\nkorva\nout 'x'/graph.txt\n");
  EXPECT_EQ(Read("shown"), Read("out 'x'/graph.txt")) << "the graph korva wrote, as descriptor 3";
}

TEST_F(GraphAndDisplayTest, HandsTheInterpreterTheQuotedPathAndIgnoresItsStatus) {
  if (!RunsHere(Hosts::kWindowsOnly)) {
    GTEST_SKIP() << "cmd takes the path in double quotes";
  }
  const std::string stand_in = InterpreterStandIn();
  BoardLines lines;
  // Outside double quotes cmd would end the command at & and treat the parentheses as grouping.
  lines.graph_directory = "out 'x'&(y)";
  LayOut(lines, "");
  const Outcome outcome = Run({{"COMSPEC", stand_in}});
  EXPECT_EQ(outcome.standard_output,
            kBanner + ProgressLine("Creating GRAPH.TXT in OUT 'X'&(Y)", 24) + kTwoEmptyLines);
  EXPECT_EQ(outcome.exit_status, 0);
  // The whole command line is compared: the interpreter quoted, then the path inside one pair of
  // quotes with a backslash between folder and file.
  EXPECT_EQ(Read("args"), "\"" + stand_in + "\" /C type \"out 'x'&(y)\\graph.txt\"");
}

TEST_F(GraphAndDisplayTest, PathsThatCannotBeQuotedNeverReachTheInterpreter) {
  if (!RunsHere(Hosts::kWindowsOnly)) {
    GTEST_SKIP() << "cmd expands % and ends quoting at \" inside double quotes";
  }
  const std::string graph = Golden("rusty_modem.txt");
  const struct {
    const char* what;
    std::string directory;
    std::string file_name;
    std::string output;
    // What the graph file must hold afterwards. Empty means that no graph file may be there, and
    // the folder check below then expects the lock file alone.
    std::string graph_left;
  } rows[] = {
      // Refused by korva after the plain graph has been written.
      {"a percent sign", "percent", "100%.txt",
       kBanner + ProgressLine("Creating 100%.TXT in PERCENT", 26) + kTwoEmptyLines + kErrorLines,
       graph},
      {"a variable", "out%COMSPEC%", "graph.txt",
       kBanner + ProgressLine("Creating GRAPH.TXT in OUT%COMSPEC%", 23) + kTwoEmptyLines +
           kErrorLines,
       graph},
      // Refused by Windows itself already when the graph is written.
      {"a double quote", "quote", "a\"&md pwned&\".txt",
       kBanner + ProgressLine("Creating A\"&MD PWNED&\".TXT in QUOTE", 22) + kErrorLines, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    BoardLines lines;
    // Asked for in each row, so that a missing colour copy shows the run stopped, not that none
    // was wanted.
    lines.colour_option = "yes";
    lines.graph_directory = row.directory;
    lines.graph_file_name = row.file_name;
    LayOut(lines, LogWithTally(kRustyModemCalls));
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.standard_output, row.output);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(Read(row.directory + "/" + row.file_name), row.graph_left);
    // The lock file is there even when the graph cannot be created. It stands first because the
    // folder's entries are compared as a sorted list.
    std::vector<std::string> left = {kLockFile};
    if (!row.graph_left.empty()) {
      left.push_back(row.file_name);
    }
    EXPECT_EQ(EntriesOf(row.directory), left) << "no colour copy";
    // The md in the third row's name would make this folder if cmd ever ran that part.
    EXPECT_FALSE(Exists("pwned"));
  }
}

TEST_F(GraphAndDisplayTest, WithoutComspecTheInterpreterIsCommandComAtTheDriveRoot) {
  if (!RunsHere(Hosts::kWindowsOnly)) {
    GTEST_SKIP() << "POSIX hosts fall back to /bin/sh";
  }
  const std::filesystem::path root = std::filesystem::path(board_).root_path();
  // A real COMMAND.COM there could be started, and the failure expected below would not come.
  if (std::filesystem::exists(root / "COMMAND.COM")) {
    GTEST_SKIP() << "this drive has a COMMAND.COM";
  }
  // An empty COMSPEC must count as one that is not set, so both take the same fallback and fail
  // alike.
  for (const std::string& comspec : {std::string(kUnset), std::string()}) {
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
    const Outcome outcome = Run({{"COMSPEC", comspec}});
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + kErrorLines);
    EXPECT_EQ(outcome.exit_status, 1);
  }
}

TEST_F(GraphAndDisplayTest, NamesBeyondAsciiAreTheSameFileForKorvaAndTheInterpreter) {
  // Code page 437: e acute, u umlaut, the pound sign and a frame corner.
  BoardLines lines;
  lines.graph_directory = "caf\x82";
  // A hex escape takes in each hex digit that follows it. Here n, a backslash and a dot end the
  // escapes; a letter from a to f in such a place would need the string split.
  lines.graph_file_name = "gr\x81n\x9C\xC9.txt";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  const Outcome outcome = Run();
  // The progress line raises ASCII letters and leaves other bytes alone: \x82 and \x81 stay as
  // they are, though code page 437 has capitals for both. The graph after it shows that the
  // interpreter opened the file korva wrote.
  EXPECT_EQ(outcome.standard_output,
            kBanner + ProgressLine("Creating GR\x81N\x9C\xC9.TXT in CAF\x82", 26) + kTwoEmptyLines +
                Golden("rusty_modem.txt"));
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("caf\x82/gr\x81n\x9C\xC9.txt"), Golden("rusty_modem.txt"));
}

TEST_F(GraphAndDisplayTest, NamesFullOfShellSyntaxOnlyEverNameFiles) {
  // The interpreters' own syntax: the POSIX shell's, and cmd's outside double quotes.
  // Windows itself refuses names with | " * or control bytes, and drops the spaces that
  // end a folder's name.
  const struct {
    std::string directory;
    std::string file_name;
    // The progress line drops spaces at both ends of a name, keeps those inside and raises the
    // letters: " two  spaces " shows as TWO  SPACES, and a name of three spaces as nothing. The
    // file itself keeps its name unchanged, as the Read below checks.
    std::string progress;
    Hosts hosts;
  } rows[] = {
      {"out;touch pwned", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in OUT;TOUCH PWNED", 20), Hosts::kBoth},
      {"$(touch pwned)", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in $(TOUCH PWNED)", 20), Hosts::kBoth},
      {"`touch pwned`", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in `TOUCH PWNED`", 20), Hosts::kBoth},
      {"a|touch pwned", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in A|TOUCH PWNED", 20), Hosts::kPosixOnly},
      {"x&touch pwned", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in X&TOUCH PWNED", 20), Hosts::kBoth},
      {"q'\"touch pwned", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in Q'\"TOUCH PWNED", 20), Hosts::kPosixOnly},
      {"-n", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in -N", 26), Hosts::kBoth},
      {"*", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in *", 26), Hosts::kPosixOnly},
      {"~", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in ~", 26), Hosts::kBoth},
      {" two  spaces ", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in TWO  SPACES", 22),
       Hosts::kPosixOnly},
      {" two  spaces", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in TWO  SPACES", 22),
       Hosts::kBoth},
      {"new\nline;touch pwned", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in NEW\nLINE;TOUCH PWNED", 17), Hosts::kPosixOnly},
      {"x&md pwned", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in X&MD PWNED", 22),
       Hosts::kBoth},
      {"a)&md pwned&(", "g;touch pwned",
       ProgressLine("Creating G;TOUCH PWNED in A)&MD PWNED&(", 20), Hosts::kBoth},
      {"x^&md pwned", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in X^&MD PWNED", 22),
       Hosts::kBoth},
      {"!md pwned!", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in !MD PWNED!", 22),
       Hosts::kBoth},
      {"x,md pwned", "g;touch pwned", ProgressLine("Creating G;TOUCH PWNED in X,MD PWNED", 22),
       Hosts::kBoth},
      {"out", "-n", ProgressLine("Creating -N in OUT", 31), Hosts::kPosixOnly},
      {"out", "--help", ProgressLine("Creating --HELP in OUT", 29), Hosts::kPosixOnly},
      {"out", "   ", ProgressLine("Creating  in OUT", 32), Hosts::kPosixOnly},
      {"   ", "graph.txt", ProgressLine("Creating GRAPH.TXT in ", 29), Hosts::kPosixOnly},
      {"out", "$(touch pwned)", ProgressLine("Creating $(TOUCH PWNED) in OUT", 25),
       Hosts::kPosixOnly},
      {"out", "`touch pwned`", ProgressLine("Creating `TOUCH PWNED` in OUT", 26),
       Hosts::kPosixOnly},
      {"out", "x;touch pwned;", ProgressLine("Creating X;TOUCH PWNED; in OUT", 25),
       Hosts::kPosixOnly},
      {"out", "a|touch pwned", ProgressLine("Creating A|TOUCH PWNED in OUT", 26),
       Hosts::kPosixOnly},
      {"out", "b&&touch pwned&", ProgressLine("Creating B&&TOUCH PWNED& in OUT", 24),
       Hosts::kPosixOnly},
      {"out", "q'\"touch pwned", ProgressLine("Creating Q'\"TOUCH PWNED in OUT", 25),
       Hosts::kPosixOnly},
      {"out", "*", ProgressLine("Creating * in OUT", 32), Hosts::kPosixOnly},
      {"out", "~", ProgressLine("Creating ~ in OUT", 32), Hosts::kPosixOnly},
      {"~", "-", ProgressLine("Creating - in ~", 32), Hosts::kPosixOnly},
      {"out", "new\nline;touch pwned", ProgressLine("Creating NEW\nLINE;TOUCH PWNED in OUT", 22),
       Hosts::kPosixOnly},
      {"-x;touch pwned", "'$(touch pwned)'",
       ProgressLine("Creating '$(TOUCH PWNED)' in -X;TOUCH PWNED", 18), Hosts::kPosixOnly},
  };
  const std::string graph = Golden("rusty_modem.txt");
  for (const auto& row : rows) {
    if (!RunsHere(row.hosts)) {
      continue;
    }
    SCOPED_TRACE("directory [" + row.directory + "], file [" + row.file_name + "]");
    BoardLines lines;
    lines.graph_directory = row.directory;
    lines.graph_file_name = row.file_name;
    LayOut(lines, LogWithTally(kRustyModemCalls));
    const Outcome outcome = RunKeepingInputs();
    // This catches names that are misread without running anything: -n or --help taken as an
    // option, or * and ~ expanded, would show something other than this graph.
    EXPECT_EQ(outcome.standard_output, kBanner + row.progress + kTwoEmptyLines + graph);
    // A piece of a name run as a command would often fail with a message here, even if it made no
    // file.
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(Read(row.directory + "/" + row.file_name), graph);
    // The search goes through the whole tree, as a stray command might run in another folder. It
    // compares whole names, so a folder called "out;touch pwned" does not count.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      EXPECT_NE(entry.path().filename(), "pwned") << "a command ran";
    }
  }
}

TEST_F(GraphAndDisplayTest, WritesTheColourCopyWhenTheOptionHoldsAY) {
  const struct {
    const char* option;
    // True where the option holds a y of either case at any place, as in "Maybe"; an empty option
    // means no.
    bool wanted;
  } rows[] = {{"Maybe", true}, {"y", true},   {"yes", true}, {"Y", true},
              {"", false},     {"no", false}, {"N", false},  {" n o ", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    BoardLines lines;
    lines.colour_option = row.option;
    LayOut(lines, LogWithTally(kRustyModemCalls));
    // Without this, a row that wants no copy would find the one made by the row before.
    std::filesystem::remove(Path("out/graph.CBS"));
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"))
        << "nothing follows the displayed graph";
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
    EXPECT_EQ(Exists("out/graph.CBS"), row.wanted);
    if (row.wanted) {
      EXPECT_EQ(Read("out/graph.CBS"), Golden("rusty_modem.CBS"));
    }
  }
}

TEST_F(GraphAndDisplayTest, AColourNameTooShortToCutFailsAfterTheDisplay) {
  BoardLines lines;
  lines.colour_option = "yes";
  // The colour copy's name is the graph's with its end replaced: graph.txt gives graph.CBS. Three
  // characters are too few for that, and this comes to light after the plain graph has been
  // written and shown.
  lines.graph_file_name = "A.B";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.standard_output, kBanner + ProgressLine("Creating A.B in OUT", 30) +
                                         kTwoEmptyLines + Golden("rusty_modem.txt") + kErrorLines);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(Read("out/A.B"), Golden("rusty_modem.txt"));
}

TEST_F(GraphAndDisplayTest, AColourFileThatCannotBeWrittenFailsAfterTheDisplay) {
  const struct {
    const char* what;
    // Puts something at the colour file's path that cannot be written as a file.
    std::function<void(const std::string&)> make;
    Hosts hosts;
  } rows[] = {
      // Root ignores read-only, so the colour file's place is taken.
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       Hosts::kBoth},
      {"a link to a full device",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/full", path); },
       Hosts::kPosixOnly},
  };
  for (const auto& row : rows) {
    if (!RunsHere(row.hosts)) {
      continue;
    }
    SCOPED_TRACE(row.what);
    BoardLines lines;
    lines.colour_option = "yes";
    // The row before left a folder or link at graph.CBS. Removing the whole folder gives the next
    // row a fresh one from LayOut, which has to come before make, as make needs out to exist.
    std::filesystem::remove_all(Path("out"));
    LayOut(lines, LogWithTally(kRustyModemCalls));
    row.make(Path("out/graph.CBS"));
    const Outcome outcome = RunKeepingInputs();
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt") + kErrorLines);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt")) << "complete and shown";
    // is_regular_file follows links, so the link to the device counts as no regular file. The
    // check fails if the run put an ordinary file in place of the folder or the link.
    EXPECT_FALSE(std::filesystem::is_regular_file(Path("out/graph.CBS")));
  }
}

}  // namespace
}  // namespace korva::testing
