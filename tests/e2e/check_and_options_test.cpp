// The options: --help and --version, which read and write nothing; an unknown option,
// refused before anything is read; and --check on a sound board: its whole report, its
// notes on what a run takes silently, and the graph it ends with, of today or of the
// day --day gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/host.h"
#include "support/scratch_board.h"
#ifndef _WIN32
#include "support/fault_process.h"
#endif

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// Expected in two places: as the first line of the help on standard output, and as the second line
// on standard error after a refused option.
const std::string kUsageLine = "Usage: korva [--check [--day M-DD] | --help | --version]";

// The lines, each ended as the host ends the lines of the report.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Each element gets its line end, the last one too, so an empty string gives an empty line and
    // a golden file can be appended to the result directly.
    text += line + kHostLineEnd;
  }
  return text;
}

// A path of the board as the host names it: "out/graph.txt", or "out\graph.txt".
std::string HostPath(std::string path) {
  if (kWindowsHost) {
    std::replace(path.begin(), path.end(), '/', '\\');
  }
  return path;
}

// A transcript of tests/golden, written there with LF line ends and POSIX paths, as this
// host shows it: each "{NAME}" replaced by its value, paths as the host names them, lines
// ended as the host ends them.
std::string Transcript(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = HostPath(Golden(name));
  for (const auto& value : values) {
    const std::string placeholder = "{" + value.first + "}";
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) {
      text.replace(at, placeholder.size(), value.second);
    }
  }
  if (kWindowsHost) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
      text.insert(at, "\r");
    }
  }
  return text;
}

// The interpreter the check finds: the host's own, unless COMSPEC says otherwise.
std::vector<EnvironmentChange> WithKnownInterpreter() {
  if (kWindowsHost) {
    return {{"COMSPEC", InterpreterStandIn()}};
  }
  return {};
}
// Has to agree with WithKnownInterpreter(): a test that expects this path in the report must pass
// those changes to RunWith(), or on Windows the two may differ.
const std::string kInterpreterShown = kWindowsHost ? InterpreterStandIn() : "/bin/sh";

using CheckAndOptionsTest = ScratchBoard;

TEST_F(CheckAndOptionsTest, HelpAndVersionReadAndWriteNothing) {
  // An empty folder: no control file to read, and nothing may appear in it.
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const Outcome outcome = RunWith({help, "ignored"});
    // Windows keeps no manual pages, and the usage text's last line points to them.
    std::string usage = Transcript("help.txt", {});
    if (kWindowsHost) {
      usage.erase(usage.find("The manual: man korva"));
    }
    EXPECT_EQ(outcome.standard_output, usage);
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(outcome.exit_status, 0);
  }
  const Outcome version = RunWith({"--version"});
  EXPECT_EQ(version.standard_output, "korva " KORVA_VERSION + kHostLineEnd);
  EXPECT_EQ(version.standard_error, "");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(fs::is_empty(board_));
}

// Each row is a command line that korva must turn down with status 2, a complaint and the usage
// line, on a board where an ordinary run would succeed.
TEST_F(CheckAndOptionsTest, AnUnknownOptionIsRefusedBeforeAnythingIsRead) {
  BoardLines lines;
  // With a colour copy asked for and an old graph in place, a run that went ahead in spite of the
  // bad option would show in the tree: the graph replaced, a colour copy added.
  lines.colour_option = "yes";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  Write("out/graph.txt", kOldGraph);
  AgeBoard();
  // Taken after the last change the test itself makes, AgeBoard() included, or the comparison in
  // the loop would find the test's own writes.
  const auto before = BoardTree();
  // An option has to match whole, so "--check " with a space is unknown. The first argument
  // decides: a good --check after --verbose does not help. 2-30 has the right form but is no day
  // of the calendar, and the complaint then quotes it, while a missing day has nothing to quote.
  const struct {
    std::vector<std::string> arguments;
    std::string complaint;
  } rows[] = {
      {{"--chek"}, "unknown option \"--chek\""},
      {{"--dry-run"}, "unknown option \"--dry-run\""},
      {{"--verbose", "--check"}, "unknown option \"--verbose\""},
      {{"--check "}, "unknown option \"--check \""},
      {{"--"}, "unknown option \"--\""},
      {{"--day", "3-05"}, "--day is taken only after --check: korva --check --day M-DD"},
      {{"--check", "--day"}, "--day takes a day as M-DD or MM-DD, such as 3-05 or 12-24"},
      {{"--check", "--day", "2-30"},
       "--day takes a day as M-DD or MM-DD, such as 3-05 or 12-24, not \"2-30\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments[0]);
    const Outcome outcome = RunWith(row.arguments);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(outcome.standard_error, Lines({"korva: " + row.complaint, kUsageLine}));
    // Status 2 keeps a refused command line apart from a run or check that failed, which gives 1.
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(BoardTree(), before) << "nothing read or written";
  }
}

TEST_F(CheckAndOptionsTest, AValueOfAnyLengthLeavesTheReasonOneReadableLine) {
  // An argument of 100 kB, and a graph directory of 100 kB in KORVA.CTL: the reason names
  // each by its start and its end, and says how much it leaves out.
  const std::string huge = "--" + std::string(100000, 'x');
  const Outcome option = RunWith({huge});
  EXPECT_EQ(option.exit_status, 2);
  EXPECT_LT(option.standard_error.size(), 400u);
  EXPECT_NE(option.standard_error.find("bytes cut ...]"), std::string::npos);

  BoardLines lines;
  lines.graph_directory = std::string(100000, 'd');
  Write("KORVA.CTL", lines.File());
  const Outcome run = Run();
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_LT(run.standard_error.size(), 700u);
  EXPECT_EQ(run.standard_error.compare(0, 34, "korva: the progress line \"Creating"), 0)
      << run.standard_error.substr(0, 200);
  EXPECT_NE(run.standard_error.find("bytes cut ...]"), std::string::npos);
  EXPECT_NE(run.standard_error.find("or the graph directory (line 2)"), std::string::npos)
      << "the end of the reason, what to do, is kept";
}

// Only a first argument that is -h or starts with two dashes is taken as an option. With anything
// else in front, even an empty word, korva makes an ordinary run, and a --version or a misspelt
// --chek further on is passed over.
TEST_F(CheckAndOptionsTest, EveryOtherArgumentIsTheBoardSoftwaresOwn) {
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"/N1", "--version"}, {"-x"}, {"-"}, {"NODE1", "--chek"}, {""}}) {
    SCOPED_TRACE(arguments[0]);
    // The board is laid out once for all rows, so from the second round on the run also replaces
    // the graph that the one before it left.
    const Outcome run = RunWith(arguments);
    EXPECT_EQ(run.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.exit_status, 0);
  }
  // A check, too, takes no word after it but --day for its own.
  const Outcome check = RunWith({"--check", "--verbose"});
  // The same --verbose that is refused as a first argument is let pass here without a word.
  EXPECT_EQ(check.standard_error, "");
  EXPECT_EQ(check.exit_status, 0);
}

TEST_F(CheckAndOptionsTest, CheckOfASoundBoardReportsItAndChangesNothing) {
  BoardLines lines;
  lines.colour_option = "yes";
  LayOut(lines, LogWithTally(kRustyModemCalls) + AnsweredToday("00"));
  Write("out/graph.txt", kOldGraph);
  AgeBoard();
  const auto before = BoardTree();
  const Outcome outcome = RunWith({"--check"}, WithKnownInterpreter());
  EXPECT_EQ(BoardTree(), before) << "the folder tried was left as it was";

  std::string per_hour;
  int calls = 0;
  for (const int hour_calls : kRustyModemCalls) {
    per_hour += " " + std::to_string(hour_calls);
    calls += hour_calls;
  }
  const std::string folder = kWindowsHost ? board_ : fs::canonical(board_).string();
  const std::string expected =
      Transcript("check_of_a_sound_board.txt", {{"VERSION", KORVA_VERSION},
                                                {"FOLDER", folder},
                                                {"TODAY", TodayKey()},
                                                {"LINES", std::to_string(2 * calls + 26)},
                                                {"LINES_OF_TODAY", std::to_string(2 * calls + 1)},
                                                {"ANSWERED_LINES", std::to_string(calls + 1)},
                                                {"CALLS", std::to_string(calls)},
                                                {"PER_HOUR", per_hour.substr(1)},
                                                {"INTERPRETER", kInterpreterShown},
                                                {"USER", UserKorvaRunsAs()}}) +
      Golden("rusty_modem.txt");
  EXPECT_EQ(outcome.standard_output, expected);
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.exit_status, 0);
}

TEST_F(CheckAndOptionsTest, CheckPreviewsTheGraphOfTheDayGiven) {
  // The log holds the reference board's calls on 24 December and on 3 March, whatever
  // day today is; 3 March is also given with its month's leading zero.
  BoardLines lines;
  lines.colour_option = "no";
  // A day's key is always five bytes, a month of one digit having a space in front, as in " 3-05".
  // Both days hold the same calls, so one golden graph serves all three spellings; a check that
  // drew today instead would miss it on nearly every day of the year.
  LayOut(lines, LogWithTally(kRustyModemCalls, "12-24") + LogWithTally(kRustyModemCalls, " 3-05"));
  AgeBoard();
  const auto before = BoardTree();
  for (const char* day : {"12-24", "3-05", "03-05"}) {
    SCOPED_TRACE(day);
    const Outcome outcome = RunWith({"--check", "--day", day}, WithKnownInterpreter());
    // Turns the argument into the key expected in the report: "12-24" stays as it is, "03-05" has
    // five bytes but starts with 0 and "3-05" has only four, so both become " 3-05".
    const std::string key = std::string(day).size() == 5 && day[0] == '1' ? "12-24" : " 3-05";
    const std::string& report = outcome.standard_output;
    EXPECT_NE(report.find(Lines({"The call log " + HostPath("logs/gt.log") +
                                 " on the day given (\"" + key + "\"):"})),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(Lines({"  colour copy                               none (line 6)"})),
              std::string::npos);
    // This heading names the day given, unlike that of a check without --day, so nobody takes the
    // preview for today's graph.
    const std::string tail = Lines({"A run would succeed.", "",
                                    "The plain graph a run would write on the day given (\"" + key +
                                        "\"), as the console shows it:",
                                    ""}) +
                             Golden("rusty_modem.txt");
    // Has to stop the test: with a report shorter than the tail, the subtraction below would wrap
    // round and substr() would throw.
    ASSERT_GE(report.size(), tail.size());
    // Comparing the end of the report, not searching in it, also shows that nothing follows the
    // graph.
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(BoardTree(), before);
  }
}

// A log of five calls of today written with the time first, as some boards' tools
// write theirs: columns 7 and 8 then hold the month.
std::string TimeFirstLog() {
  std::string log;
  for (const char* minute : {"14:07 ", "14:38 ", "15:02 ", "15:40 ", "16:11 "}) {
    // The time and its space fill columns 1 to 6, so the key's month falls on columns 7 and 8 and
    // its dash on column 9, where korva looks for the colon. The calls lie in three different
    // hours, yet all five count in the one hour that the month gives.
    log += minute + TodayKey() + " Node 1 ANSWER 14400 baud\r\n";
  }
  return log;
}

// The hour that columns 7 and 8 of such a line give: today's month.
std::string MonthAsHour() {
  // stoi() skips the space in front of a month of one digit, so " 3" gives 3.
  const int month = std::stoi(TodayKey().substr(0, 2));
  // Twelve names are enough, because the number is a month and never goes past 12.
  static const char* const kNames[] = {"1 A.M.", "2 A.M.",  "3 A.M.",  "4 A.M.",
                                       "5 A.M.", "6 A.M.",  "7 A.M.",  "8 A.M.",
                                       "9 A.M.", "10 A.M.", "11 A.M.", "12 noon"};
  // The names start at index 0, hence the month less one: March gives "3 (3 A.M.)" and December
  // "12 (12 noon)".
  return std::to_string(month) + " (" + kNames[month - 1] + ")";
}

TEST_F(CheckAndOptionsTest, CheckNotesWhatARunTakesSilently) {
  BoardLines bom;
  bom.graph_file_name = "\xEF\xBB\xBFgraph.txt";
  BoardLines purple;
  purple.colour_names[1] = "purple";
  BoardLines spaced_colour;
  spaced_colour.colour_names[0] = "green ";
  spaced_colour.colour_names[3] = "  blue ";
  BoardLines trailing_space;
  trailing_space.graph_directory = "out ";
  BoardLines leading_space;
  leading_space.log_directory = " logs";
  BoardLines utf8_bar;
  utf8_bar.bar_glyph = "\xE2\x96\x88";
  BoardLines wrapping_name;
  wrapping_name.board_name = std::string(81, 'n');
  BoardLines hidden_colour_copy;
  hidden_colour_copy.graph_file_name = "gr.t";
  hidden_colour_copy.colour_option = "yes";
  BoardLines odd_colour_copy;
  odd_colour_copy.graph_file_name = "GRAPH.HTML";
  odd_colour_copy.colour_option = "yes";
  const std::string good_log = LogWithTally(kRustyModemCalls);
  const std::string lf_log = WithoutCarriageReturns(good_log);
  std::string all_at_two;
  for (int call = 0; call < 5; ++call) {
    all_at_two += AnsweredToday("14");
  }
  const std::string no_answer = TodayKey() + " 14:17 Node 1 NO ANSWER, 3 rings\r\n";
  const std::string time_first_line = "14:07 " + TodayKey() + " Node 1 ANSWER 14400 baud";
  const struct {
    const char* what;
    BoardLines lines;
    std::string log;
    std::vector<std::string> note;  // its lines, the first after "  Note: ", the rest under it
    Hosts hosts = Hosts::kBoth;
  } rows[] = {
      {"a byte-order mark",
       bom,
       good_log,
       {"KORVA.CTL starts with a UTF-8 byte-order mark: its 3 bytes are part of the graph file "
        "name (line 1); save the file without it"}},
      {"an unknown colour",
       purple,
       good_log,
       {"line 9, the board name colour, \"PURPLE\" is not one of BLACK, RED, GREEN, YELLOW, "
        "BLUE, MAGENTA, CYAN, WHITE: the colour copy uses CYAN"}},
      {"a colour with a space after it",
       spaced_colour,
       good_log,
       {"line 8, the title colour, \"GREEN \" has a space after GREEN: a colour name counts "
        "only with nothing before or after it, so the colour copy uses the line's default, "
        "RED"}},
      {"a colour with spaces around it",
       spaced_colour,
       good_log,
       {"line 11, the hour label colour, \"  BLUE \" has 3 spaces around BLUE: a colour name "
        "counts only with nothing before or after it, so the colour copy uses the line's "
        "default, MAGENTA"}},
      {"a folder with a space after its name",
       trailing_space,
       good_log,
       {"line 2, the graph directory, \"out \" has a space after it, part of the name: korva "
        "takes \"out \" as it stands, not \"out\""},
       Hosts::kPosixOnly},  // Windows drops a space at the end of a name: no such folder
      {"a folder with a space before its name",
       leading_space,
       good_log,
       {"line 3, the log directory, \" logs\" has a space before it, part of the name: korva "
        "takes \" logs\" as it stands, not \"logs\""}},
      {"a UTF-8 bar character",
       utf8_bar,
       good_log,
       {"the bar character (line 7) is the first byte, 0xE2, of a UTF-8 character: korva "
        "draws the bars with that byte alone, as code page 437 shows it; save the file in "
        "code page 437"}},
      {"a board name of 81 bytes",
       wrapping_name,
       good_log,
       {"the board name (line 4) is 81 bytes: its line in the graph is wider than 80 columns "
        "and wraps an 80-column screen"}},
      {"a hidden colour copy",
       hidden_colour_copy,
       good_log,
       {"\".CBS\" starts with a dot, which hides it from ls and many file lists"}},
      {"a colour copy named from a name with no three-letter extension",
       odd_colour_copy,
       good_log,
       {"the colour copy's name comes from line 1, \"GRAPH.HTML\": a name holding a dot gives "
        "its last 4 bytes (\"HTML\") to \".CBS\", so \"GRAPH.TXT\" gives \"GRAPH.CBS\", but "
        "this one gives \"GRAPH..CBS\""}},
      {"a log with LF line ends",
       {},
       lf_log,
       {"the call log has lines that end in LF alone: korva takes such LFs as part of a line, "
        "so the lines they end are read as one"}},
      {"a log with no line of today",
       {},
       "01-01 14:00 Node 1 ANSWER 2400 baud\r\n",
       {"no line of the call log is of today: none holds \"" + TodayKey() +
        "\", so the graph is empty"}},
      {"answered lines at hour 00",
       {},
       AnsweredToday("00") + AnsweredToday("00"),
       {"2 answered lines of today have an hour field (columns 7 and 8) that is not a whole 1 "
        "to 24 (such as 00), and count in no hour"}},
      {"every call in one hour",
       {},
       all_at_two,
       {"all 5 answered calls of today count in one hour, 14 (2 P.M.): korva reads a call's "
        "hour from columns 7 and 8, as in \"12-24 14:07 Node 1 ANSWER\"; is the log's date or "
        "time written another way? One answered line of today, with the two columns read as "
        "its hour:",
        "  \"" + TodayKey() + " 14:17 Node 1 ANSWER 14400 baud\"",
        "         ^^ read as hour 14 (2 P.M.)"}},
      {"the time before the date",
       {},
       TimeFirstLog(),
       {"all 5 answered calls of today count in one hour, " + MonthAsHour() +
            ", and 5 of the 5 answered lines of today have no \":\" after the hour field: "
            "korva reads a call's hour from columns 7 and 8, as in \"12-24 14:07 Node 1 "
            "ANSWER\"; is the log's date or time written another way? One answered line of "
            "today, with the two columns read as its hour:",
        "  \"" + time_first_line + "\"", "         ^^ read as hour " + MonthAsHour()}},
      {"a line that says NO ANSWER",
       {},
       good_log + no_answer,
       {"1 answered line of today says \"NO ANSWER\": korva counts a line as an answered call "
        "when it holds \"ANSWER\" anywhere, as the board's own tools count them, so it counts "
        "too"}},
  };
  for (const auto& row : rows) {
    if (!RunsHere(row.hosts)) {
      continue;
    }
    SCOPED_TRACE(row.what);
    fs::remove_all(Path("out"));
    LayOut(row.lines, row.log);
    const Outcome outcome = RunWith({"--check"}, WithKnownInterpreter());
    std::vector<std::string> note = row.note;
    note[0] = "  Note: " + note[0];
    for (std::size_t line = 1; line < note.size(); ++line) {
      note[line] = std::string(8, ' ') + note[line];
    }
    EXPECT_NE(NotesUnwrapped(outcome.standard_output).find(kHostLineEnd + Lines(note)),
              std::string::npos)
        << Lines(note) << "\nnot in\n"
        << outcome.standard_output;
    EXPECT_EQ(WidestNoteLine(outcome.standard_output), std::string()) << "wider than 80 columns";
    EXPECT_EQ(outcome.exit_status, 0);
  }
  // Four calls in one hour are a quiet board's early morning, not a log written another
  // way.
  LayOut(BoardLines{},
         AnsweredToday("01") + AnsweredToday("01") + AnsweredToday("01") + AnsweredToday("01"));
  const Outcome quiet_morning = RunWith({"--check"}, WithKnownInterpreter());
  EXPECT_EQ(quiet_morning.standard_output.find("Note:"), std::string::npos)
      << quiet_morning.standard_output;
}

TEST_F(CheckAndOptionsTest, CheckShowsAControlFileWithLfLineEndsAsItReadsIt) {
  // The most likely mistake on Linux: the check shows what korva read of it, where it
  // ends, and how to convert it, and the run fails with the same fix.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  const std::string lf_only = WithoutCarriageReturns(BoardLines{}.File());
  Write("KORVA.CTL", lf_only);
  const Outcome check = RunWith({"--check"});
  std::string shown;  // its LFs written out, as the report shows control bytes
  for (const char byte : lf_only) {
    shown += byte == '\n' ? std::string("\\n") : std::string(1, byte);
  }
  const std::string fix = "convert them (unix2dos KORVA.CTL, or sed -i 's/\\r*$/\\r/' KORVA.CTL)";
  EXPECT_NE(check.standard_output.find(Lines({
                "KORVA.CTL, line by line, as korva reads it:",
                "   1  graph file name    \"" + shown + "\"",
                "      (KORVA.CTL ends here, after line 1 of 13)",
            })),
            std::string::npos)
      << check.standard_output;
  EXPECT_NE(NotesUnwrapped(check.standard_output)
                .find("  Note: KORVA.CTL has lines that end in LF alone: korva needs CR LF, and "
                      "takes each such LF as part of a line; " +
                      fix),
            std::string::npos)
      << check.standard_output;
  EXPECT_EQ(check.standard_error,
            "korva: the control file KORVA.CTL ends after line 1 of 13; its lines end in LF "
            "alone, and korva needs CR LF: " +
                fix + kHostLineEnd);
  EXPECT_EQ(check.exit_status, 1);
}

TEST_F(CheckAndOptionsTest, CheckNotesAGraphDirectoryOutsideTheBoardsFolder) {
  if (kWindowsHost) {
    GTEST_SKIP() << "no systemd unit confines korva to the board's folder on Windows";
  }
  BoardLines lines;
  lines.graph_directory = "../graphs";
  LayOut(lines, LogWithTally(kRustyModemCalls));
  MakeDirectory("../graphs");
  const Outcome check = RunWith({"--check"});
  const std::string board = fs::canonical(board_).string();
  const std::string graphs = fs::canonical(fs::path(board_) / ".." / "graphs").string();
  // The unit's instance, as systemd-escape --path names the board's folder: "/" as
  // "-", and a "-" of the folder's own as "\x2d".
  std::string unit;
  for (const char byte : board.substr(1)) {
    unit += byte == '/'   ? std::string("-")
            : byte == '-' ? std::string("\\x2d")
                          : std::string(1, byte);
  }
  EXPECT_NE(NotesUnwrapped(check.standard_output)
                .find("  Note: the graph directory \"" + graphs +
                      "\" lies outside the board's folder: the package's unit may write only the "
                      "board's folder, so a run of korva@" +
                      unit +
                      ".service fails there as on a read-only file system; let it write there "
                      "too: systemctl edit korva@" +
                      unit + ".service, and add [Service] ReadWritePaths=" + graphs),
            std::string::npos)
      << check.standard_output;
  EXPECT_EQ(check.exit_status, 0);
}

TEST_F(CheckAndOptionsTest, CheckTellsAControlFileWithDoubledCarriageReturns) {
  // CR CR LF: the fix for LF line ends, run twice. Line 2 reads empty, and line 3, the
  // log directory, is "out", where there is no log.
  std::string doubled;
  for (const char byte : BoardLines{}.File()) {
    doubled += byte == '\r' ? std::string("\r\r") : std::string(1, byte);
  }
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  Write("KORVA.CTL", doubled);
  const Outcome outcome = RunWith({"--check"});
  EXPECT_NE(outcome.standard_output.find(
                Lines({"   2  graph directory    \"\"", "   3  log directory      \"out\""})),
            std::string::npos)
      << outcome.standard_output;
  EXPECT_NE(NotesUnwrapped(outcome.standard_output)
                .find(Lines(
                    {"  Note: KORVA.CTL has lines that end in CR CR LF, as a fix for LF line ends "
                     "gives when it runs twice: korva reads CR CR LF as two line ends, so line 2 "
                     "is read empty and every line after it one place down; give each line one CR "
                     "LF (sed -i 's/\\r*$/\\r/' KORVA.CTL does)"})),
            std::string::npos);
  EXPECT_EQ(outcome.exit_status, 1) << "the log is not in \"out\"";
}

// korva with these arguments, its standard output a pipe nobody reads any more.
Outcome RunIntoAClosedPipe(const std::string& board, const std::vector<std::string>& arguments) {
#ifdef _WIN32
  // Each host has its own helper for the closed pipe, as fault_process.h is included only off
  // Windows.
  return RunKorvaIntoClosedPipe(board, arguments);
#else
  return RunKorvaWithFaults(board, {}, StandardOutput::kClosedPipe, 0, {}, arguments);
#endif
}

TEST_F(CheckAndOptionsTest, AReaderThatStopsReadingEndsTheCheckQuietly) {
  // As `korva --check | head` does: what the reader did not read is no failure to tell,
  // but the check did not see the board through, so it does not say 0.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls));
  // These three only report, so they share one rule: nothing on standard error, but status 1. That
  // holds even for --help and --version, which look at no board.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--check"}, {"--help"}, {"--version"}}) {
    SCOPED_TRACE(arguments[0]);
    const Outcome outcome = RunIntoAClosedPipe(board_, arguments);
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(outcome.exit_status, 1);
  }
  // Stands before the plain run below, which is a real run and might write this file.
  EXPECT_FALSE(Exists("out/graph.txt"));
  // A run is no report: its closed console is a failure it tells of.
  EXPECT_NE(
      RunIntoAClosedPipe(board_, {}).standard_error.find("korva: cannot write standard output"),
      std::string::npos);
}

}  // namespace
}  // namespace korva::testing
