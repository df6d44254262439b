// Every way a run can fail, each a broken board: the run's standard output stays the
// banner, what came before the failure and the two error lines, and standard error
// holds exactly one line that names the cause. `korva --check` on the same board
// gives the same line. Also --help, --version and the check of a sound board.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "support/host.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// What korva ends its own lines with on this host. The tests compare whole streams or whole lines
// byte for byte, so the expected text has to carry it.
const std::string kHostLineEnd = kWindowsHost ? "\r\n" : "\n";

// The using-declarations make these members public because the arrange functions in the failure
// table get a plain ReasonTest&. TEST_F runs its body in a class derived from this one, and such a
// class cannot reach protected members through a reference to its base.
class ReasonTest : public ScratchBoard {
 public:
  using ScratchBoard::MakeDirectory;
  using ScratchBoard::Path;
  using ScratchBoard::Write;

 protected:
  // Every entry under the board; each file with its bytes and modification time.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> Tree() const {
    // Keyed by relative path, and so sorted: two snapshots of an unchanged board compare equal
    // with == although directory iteration promises no order.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(board_)) {
      const std::string relative = fs::relative(entry.path(), board_).generic_string();
      // A directory gets a fixed marker and a zero time. Its appearing or vanishing shows in the
      // comparison, while a mere change of its time does not, which fits AgeTree leaving
      // directories alone.
      tree[relative] = entry.is_regular_file()
                           ? std::make_pair(Read(relative), fs::last_write_time(entry.path()))
                           : std::make_pair(std::string("<not a file>"), fs::file_time_type{});
    }
    return tree;
  }
  // Dates every file back, so that a write within the test's second would show.
  // (Windows sets no time on a directory.)
  void AgeTree() const {
    for (const auto& entry : fs::recursive_directory_iterator(board_)) {
      if (entry.is_regular_file()) {
        // 400 days back. The snapshot has to be taken after this, or the dating itself would count
        // as a change. Each file reads the clock anew, which does no harm, as a file is compared
        // only with its own earlier time.
        fs::last_write_time(entry.path(),
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
      }
    }
  }
};

std::string WithoutCarriageReturns(std::string text) {
  // Each search starts from the front again, and the loop ends when no CR is left. Every CR goes,
  // not just those before an LF: "a\r\nb\r\n" becomes "a\nb\n".
  for (std::size_t at; (at = text.find('\r')) != std::string::npos;) {
    text.erase(at, 1);
  }
  return text;
}

// Each row starts from a sound board, breaks one thing, then runs korva twice on the result: first
// with --check, which must leave the tree untouched, then as a real run.
TEST_F(ReasonTest, EveryFailureNamesItsCause) {
  const std::string good = BoardLines{}.File();
  const std::string twelve_lines = good.substr(0, good.rfind("cyan"));
  std::array<int, 24> too_many{};
  // Index 13 is hour 14, as the hours count from 1. The other hours are zero through the braces,
  // and 32768 is one more than the largest count a bar takes.
  too_many[13] = 32768;
  const std::string graph = Golden("rusty_modem.txt");

  BoardLines wide_progress;
  // One byte too long: "Creating " is 9 bytes, the name 66 and " in OUT" 7, which makes 82 against
  // a limit of 81.
  wide_progress.graph_file_name = std::string(66, 'g');
  BoardLines wide_name;
  // One byte over the limit; CheckNotesWhatARunTakesSilently uses 81, the longest name that still
  // passes.
  wide_name.board_name = std::string(82, 'n');
  BoardLines no_bar;
  no_bar.bar_glyph = "";
  BoardLines long_command;
  // "type out\graph.txt" is 18 bytes, and the 120 spaces bring the command to 138, over the limit
  // of 124.
  long_command.graph_file_name = "graph.txt" + std::string(120, ' ');
  BoardLines short_colour_name;
  // Three bytes with a "." in them: too short to give up four for ".CBS". The failure needs the
  // colour copy switched on as well, and it comes after the plain graph has been shown, so that
  // row expects the whole graph in its output.
  short_colour_name.graph_file_name = "a.b";
  short_colour_name.colour_option = "yes";
  BoardLines plain_missing_directory;
  plain_missing_directory.graph_directory = "nosuch";
  BoardLines missing_directory;
  // The tab shows how names are printed: the progress line on standard output keeps the raw byte,
  // while the reason writes it as \t and so stays on one readable line.
  missing_directory.graph_directory = "no\tsuch";
  BoardLines percent_name;
  // The Windows command interpreter expands % even inside quotes, so such a path cannot be passed
  // to it as plain data.
  percent_name.graph_file_name = "gr%ph.txt";

  using Arrange = std::function<void(ReasonTest&)>;
  // For rows whose control file lines, or whose interpreter, already cause the failure.
  const Arrange nothing = [](ReasonTest&) {};
  const struct {
    const char* what;
    BoardLines lines;
    Arrange arrange;
    std::string output;          // standard output of the run
    std::string reason;          // the whole of standard error, on POSIX hosts
    // Empty means that Windows gives the same text as reason; the row for Windows alone leaves
    // reason empty instead.
    std::string windows_reason;  // where Windows says it otherwise
    bool check_knows;            // whether --check can tell without writing or starting anything
    Hosts hosts;
    // Defaulted so that rows can leave it out; only the row whose interpreter cannot start sets
    // it.
    bool needs_failed_start_reported = false;
  } rows[] = {
      {"no control file",
       {},
       [](ReasonTest& board) { fs::remove(board.Path("KORVA.CTL")); },
       kBanner + kErrorLines,
       "cannot open the control file korva.ctl: No such file or directory (korva runs in the "
       "board's folder, the one that holds KORVA.CTL)",
       "cannot open the control file korva.ctl: Windows error 2 (korva runs in the board's "
       "folder, the one that holds KORVA.CTL)",
       true,
       Hosts::kBoth},
      {"a control file that is a directory",
       {},
       [](ReasonTest& board) {
         // The file has to go first, as a directory cannot be made where a file of that name
         // stands.
         fs::remove(board.Path("KORVA.CTL"));
         board.MakeDirectory("KORVA.CTL");
       },
       kBanner + kErrorLines,
       "the control file KORVA.CTL is not a regular file",
       "the control file korva.ctl is not a regular file",
       true,
       Hosts::kBoth},
      {"an empty control file",
       {},
       [](ReasonTest& board) { board.Write("KORVA.CTL", ""); },
       kBanner + kErrorLines,
       "the control file KORVA.CTL is empty",
       "",
       true,
       Hosts::kBoth},
      {"a control file of 12 lines",
       {},
       [twelve_lines](ReasonTest& board) { board.Write("KORVA.CTL", twelve_lines); },
       kBanner + kErrorLines,
       "the control file KORVA.CTL ends after line 12 of 13",
       "",
       true,
       Hosts::kBoth},
      {"a control file with LF line ends",
       {},
       [good](ReasonTest& board) { board.Write("KORVA.CTL", WithoutCarriageReturns(good)); },
       kBanner + kErrorLines,
       "the control file KORVA.CTL ends after line 1 of 13; its lines end in LF alone, and "
       "korva needs CR LF",
       "",
       true,
       Hosts::kBoth},
      {"a progress line of 82 bytes", wide_progress, nothing, kBanner + kErrorLines,
       "the progress line \"Creating " + std::string(66, 'G') +
           " in OUT\" is 82 bytes, more than the 81 a screen line holds: shorten the graph file "
           "name (line 1 of KORVA.CTL) or the graph directory (line 2)",
       "", true, Hosts::kBoth},
      {"no call log",
       {},
       [](ReasonTest& board) { fs::remove(board.Path("logs/gt.log")); },
       kUpToTheLog + kErrorLines,
       "cannot open the call log logs/gt.log: No such file or directory (line 3 of KORVA.CTL "
       "names its directory)",
       "cannot open the call log logs\\gt.log: Windows error 2 (line 3 of KORVA.CTL names its "
       "directory)",
       true,
       Hosts::kBoth},
      {"a call log that is a directory",
       {},
       [](ReasonTest& board) {
         fs::remove(board.Path("logs/gt.log"));
         board.MakeDirectory("logs/gt.log");
       },
       kUpToTheLog + kErrorLines,
       "the call log logs/gt.log is not a regular file",
       "the call log logs\\gt.log is not a regular file",
       true,
       Hosts::kBoth},
      {"32768 calls in one hour",
       {},
       [too_many](ReasonTest& board) { board.Write("logs/gt.log", LogWithTally(too_many)); },
       kUpToTheLog + kErrorLines,
       "hour 14 (2 P.M.) of today has 32768 answered calls in the call log, more than the "
       "32767 a bar can count",
       "",
       true,
       Hosts::kBoth},
      {"an empty bar character", no_bar, nothing, kUpToTheLog + kErrorLines,
       "the bar character (line 7 of KORVA.CTL) is empty", "", true, Hosts::kBoth},
      {"no graph directory", plain_missing_directory,
       [](ReasonTest& board) { fs::remove_all(board.Path("nosuch")); },
       kBanner + ProgressLine("Creating GRAPH.TXT in NOSUCH", 26) + kErrorLines,
       "the graph directory nosuch (line 2 of KORVA.CTL) cannot be used: No such file or "
       "directory",
       "the graph directory nosuch (line 2 of KORVA.CTL) cannot be used: Windows error 2", true,
       Hosts::kBoth},
      {"no graph directory, its name holding a tab", missing_directory,
       [](ReasonTest& board) { fs::remove_all(board.Path("no\tsuch")); },
       kBanner + ProgressLine("Creating GRAPH.TXT in NO\tSUCH", 26) + kErrorLines,
       "the graph directory no\\tsuch (line 2 of KORVA.CTL) cannot be used: No such file or "
       "directory",
       "", true, Hosts::kPosixOnly},
      {"a board name of 82 bytes", wide_name, nothing, kUpToTheLog + kErrorLines,
       "the board name (line 4 of KORVA.CTL) is 82 bytes, more than the 81 a graph line holds", "",
       true, Hosts::kBoth},
      {"a display command of 138 bytes", long_command, nothing, kUpToTheDisplay + kErrorLines,
       "the display command \"type out\\graph.txt" + std::string(120, ' ') +
           "\" is 138 bytes, more than the 124 the interpreter takes: shorten the graph file "
           "name (line 1 of KORVA.CTL) or the graph directory (line 2)",
       "", true, Hosts::kPosixOnly},
      {"an interpreter that cannot start",
       {},
       nothing,
       kUpToTheDisplay + kErrorLines,
       "cannot start /no/such/interpreter: No such file or directory",
       "",
       false,
       Hosts::kPosixOnly,
       true},
      {"a colour file name too short to cut", short_colour_name, nothing,
       kBanner + ProgressLine("Creating A.B in OUT", 30) + kTwoEmptyLines + graph + kErrorLines,
       "the graph file name \"a.b\" (line 1 of KORVA.CTL) is too short to name the colour copy: "
       "a name holding a \".\" needs at least 4 bytes, as the last 4 give way to \".CBS\"",
       "", true, Hosts::kBoth},
      {"a path the interpreter cannot take as data", percent_name, nothing,
       kBanner + ProgressLine("Creating GR%PH.TXT in OUT", 28) + kTwoEmptyLines + kErrorLines, "",
       "a path the interpreter cannot take as data: out\\gr%ph.txt", false, Hosts::kWindowsOnly},
  };
  for (const auto& row : rows) {
    if (!RunsHere(row.hosts) || (row.needs_failed_start_reported && kUnderUserModeEmulator)) {
      continue;  // the emulator's note in support/host.h says why
    }
    SCOPED_TRACE(row.what);
    // The rows share one board, and some leave a directory where the next layout needs a file,
    // such as KORVA.CTL or logs/gt.log. Graph files of an earlier row must not linger either.
    for (const char* left_over : {"out", "KORVA.CTL", "logs", "nosuch"}) {
      fs::remove_all(Path(left_over));
    }
    LayOut(row.lines, LogWithTally(kRustyModemCalls));
    // After LayOut, since the arrange functions remove or overwrite parts of a finished board.
    row.arrange(*this);
    const std::string reason =
        kWindowsHost && !row.windows_reason.empty() ? row.windows_reason : row.reason;
    const std::string reason_line = "korva: " + reason + kHostLineEnd;
    const std::vector<EnvironmentChange> changes = {{"COMSPEC", "/no/such/interpreter"}};
    // Rows for POSIX hosts alone run with an interpreter that does not exist. For the overlong
    // display command this also proves the order of the tests: its reason names the length, so
    // korva refused the command before trying to start anything.
    const auto interpreter =
        row.hosts == Hosts::kPosixOnly ? changes : std::vector<EnvironmentChange>{};

    AgeTree();
    // The check comes before the real run because a run may write graph files; taken in this
    // order, both see the same board.
    const auto before = Tree();
    const Outcome check = RunWith({"--check"}, interpreter);
    EXPECT_EQ(Tree(), before) << "--check changed the board";
    if (row.check_knows) {
      EXPECT_EQ(check.standard_error, reason_line);
      EXPECT_EQ(check.exit_status, 1);
    } else {
      // Here the failure shows only when the display is attempted, so the check has to pass a
      // board on which the run below still fails.
      EXPECT_EQ(check.standard_error, "");
      EXPECT_EQ(check.exit_status, 0);
    }

    const Outcome run = Run(interpreter);
    EXPECT_EQ(run.standard_output, row.output);
    // Equality, not a search: a second line, or a message from another program, would fail the row
    // too.
    EXPECT_EQ(run.standard_error, reason_line);
    EXPECT_EQ(run.exit_status, 1);
  }
}

TEST_F(ReasonTest, HelpAndVersionReadAndWriteNothing) {
  // An empty folder: no control file to read, and nothing may appear in it.
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const Outcome outcome = RunWith({help, "ignored"});
    // Position 0 means that the output begins with the usage line, not merely that it holds it.
    EXPECT_EQ(outcome.standard_output.find("Usage: korva [--check | --help | --version]"), 0u);
    for (const char* mention : {"board's folder", "--check", "--version", "man korva"}) {
      EXPECT_NE(outcome.standard_output.find(mention), std::string::npos) << mention;
    }
    // On POSIX no CR may occur at all. On Windows the first LF must directly follow a CR: in
    // "ab\r\n" the LF is at 3 and the pair at 2, and 2 + 1 = 3. Only the first line end is tested
    // there.
    EXPECT_EQ(outcome.standard_output.find(kWindowsHost ? "\n" : "\r"),
              kWindowsHost ? outcome.standard_output.find("\r\n") + 1 : std::string::npos);
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(outcome.exit_status, 0);
  }
  const Outcome version = RunWith({"--version"});
  // The compiler joins the two literals before the + applies, so KORVA_VERSION must be defined as
  // a string literal.
  EXPECT_EQ(version.standard_output, "korva " KORVA_VERSION + kHostLineEnd);
  EXPECT_EQ(version.standard_error, "");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(fs::is_empty(board_));

  // Only the first argument chooses: a later --version is the board software's own.
  const Outcome run = RunWith({"/N1", "--version"});
  // With "/N1" first this is an ordinary run, and in the empty folder it fails just as the "no
  // control file" row does.
  EXPECT_EQ(run.standard_output, kBanner + kErrorLines);
  EXPECT_EQ(run.exit_status, 1);
}

TEST_F(ReasonTest, CheckOfASoundBoardReportsItAndChangesNothing) {
  BoardLines lines;
  lines.colour_option = "yes";
  // The extra line at hour 00 is of today and answered but belongs to no bar, so the first two
  // counts below come out one higher than the tally gives, and the drawn calls do not.
  LayOut(lines, LogWithTally(kRustyModemCalls) + AnsweredToday("00"));
  Write("out/graph.txt", kOldGraph);
  AgeTree();
  const auto before = Tree();
  const Outcome outcome = RunWith({"--check"});
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.exit_status, 0);
  std::string per_hour;
  int calls = 0;
  for (const int hour_calls : kRustyModemCalls) {
    // Every number brings a leading space; substr(1) below drops the first one.
    per_hour += " " + std::to_string(hour_calls);
    calls += hour_calls;
  }
  const std::string& report = outcome.standard_output;
  for (const std::string& line : {
           // The list mixes literals with built strings, and a braced list in a range-for needs
           // one element type, hence the explicit std::string. The padding puts each count at
           // offset 44: "  lines of today" is 16 bytes plus 28 spaces, "  answered lines of today"
           // 25 plus 19.
           std::string("   1  graph file name    \"graph.txt\""),
           std::string("   5  (not used)         \"line five\""),
           std::string("   6  colour copy        \"yes\": a colour copy too"),
           std::string("   7  bar character      \"\xDB\""),
           std::string("   8  title colour       \"YELLOW\""),
           "  lines of today" + std::string(28, ' ') + std::to_string(2 * calls + 1),
           "  answered lines of today" + std::string(19, ' ') + std::to_string(calls + 1),
           "  answered calls the graph draws" + std::string(12, ' ') + std::to_string(calls),
           std::string("  answered lines whose hour counts nowhere  1"),
           "  calls per hour, 1 to 24" + std::string(19, ' ') + per_hour.substr(1),
           std::string("A run would succeed."),
       }) {
    // The line end is part of the search so that a count must match in full: without it, an
    // expected 1 would also be found in 12.
    EXPECT_NE(report.find(line + kHostLineEnd), std::string::npos) << line;
  }
}

// These boards are odd but usable: each must bring its note and still exit with 0, unlike the
// failures above.
TEST_F(ReasonTest, CheckNotesWhatARunTakesSilently) {
  BoardLines bom;
  bom.graph_file_name = "\xEF\xBB\xBFgraph.txt";
  BoardLines purple;
  purple.colour_names[1] = "purple";
  BoardLines utf8_bar;
  // Three bytes for one character, of which the bar takes just the first, 0xE2.
  utf8_bar.bar_glyph = "\xE2\x96\x88";
  BoardLines wrapping_name;
  wrapping_name.board_name = std::string(81, 'n');
  // Only the log loses its CRs; the control file keeps its CR LF, without which korva would refuse
  // the board.
  std::string lf_log = WithoutCarriageReturns(LogWithTally(kRustyModemCalls));
  const struct {
    const char* what;
    BoardLines lines;
    std::string log;
    std::string note;
  } rows[] = {
      {"a byte-order mark", bom, LogWithTally(kRustyModemCalls),
       "KORVA.CTL starts with a UTF-8 byte-order mark"},
      {"an unknown colour", purple, LogWithTally(kRustyModemCalls),
       "line 9, the board name colour, \"PURPLE\" is not one of BLACK, RED, GREEN, YELLOW, "
       "BLUE, MAGENTA, CYAN, WHITE: the colour copy uses CYAN"},
      {"a UTF-8 bar character", utf8_bar, LogWithTally(kRustyModemCalls),
       "the bar character (line 7) is the first byte, 0xE2, of a UTF-8 character"},
      {"a board name of 81 bytes", wrapping_name, LogWithTally(kRustyModemCalls),
       "the board name (line 4) is 81 bytes: its line in the graph is wider than 80 columns"},
      {"a log with LF line ends", {}, lf_log, "the call log has lines that end in LF alone"},
      {"a log with no line of today",
       {},
       "01-01 14:00 Node 1 ANSWER 2400 baud\r\n",
       "no line of the call log is of today: none holds \"" + TodayKey() + "\""},
      {"an answered line at hour 00",
       {},
       AnsweredToday("00"),
       "1 answered lines of today have an hour field (columns 7 and 8) that is not a whole 1 "
       "to 24"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LayOut(row.lines, row.log);
    const Outcome outcome = RunWith({"--check"});
    EXPECT_NE(outcome.standard_output.find("  Note: " + row.note), std::string::npos)
        << outcome.standard_output;
    EXPECT_EQ(outcome.exit_status, 0);
  }
}

}  // namespace
}  // namespace korva::testing
