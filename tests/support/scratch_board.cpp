/*
 * Builds a throwaway board on disk for each end-to-end test, runs korva on it and compares files
 * before and after. SetUp makes a uniquely named root with a board folder inside, LayOut fills
 * that folder from BoardLines and a log text, and the Run methods hand it to the process helpers.
 * Names given by the tests go through BoardFile, so one spelling serves POSIX and Windows hosts.
 * KeepingInputs and AgeBoard date files back before a run, so that even a rewrite with the same
 * bytes shows in the modification time.
 */
#include "support/scratch_board.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "support/fault_process.h"  // UserNamed
#endif

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/host.h"
#include "support/host.h"
#include "text/cp437_to_utf8.h"

namespace korva::testing {
namespace fs = std::filesystem;
namespace {

// Names on the board are code-page-437 texts, as korva reads them from the control
// file. A POSIX host takes their bytes as they are; Windows spells them in Unicode, as
// korva does.
fs::path BoardFile(const std::string& board, const std::string& relative) {
  // An absolute `relative` replaces the board folder, as the path operator does, so a test can
  // also name a place outside the board.
  return fs::path(board) / (kWindowsHost ? fs::u8path(Cp437ToUtf8(relative)) : fs::path(relative));
}

// A file's bytes and modification time, to show that a run left it alone.
struct Snapshot {
  std::string bytes;
  fs::file_time_type modified;
  bool operator==(const Snapshot& other) const {
    return bytes == other.bytes && modified == other.modified;
  }
};

// Anything but a regular file, a missing one included, gives an empty snapshot, and two of these
// compare equal. Such an entry is not opened, because opening a pipe that has no writer would
// block the test.
Snapshot Taken(const fs::path& path) {
  if (!fs::is_regular_file(path)) {
    return Snapshot{};
  }
  std::ifstream in(path, std::ios::binary);
  return Snapshot{std::string(std::istreambuf_iterator<char>(in), {}), fs::last_write_time(path)};
}

Snapshot Dated(const fs::path& path) {
  if (!fs::is_regular_file(path)) {
    return Snapshot{};
  }
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(3 * 365 * 24));
  // The time is read back from the file instead of keeping the value just set: a file system may
  // store it more coarsely, and the later comparison is exact.
  return Taken(path);
}

}  // namespace

std::string BoardLines::File() const {
  std::vector<std::string> lines = {graph_file_name, graph_directory, log_directory, board_name,
                                    unused,          colour_option,   bar_glyph};
  lines.insert(lines.end(), colour_names.begin(), colour_names.end());
  if (line_14) {
    lines.push_back(*line_14);
  }
  std::string file;
  for (const std::string& line : lines) {
    file += line + "\r\n";
  }
  return file;
}

std::string TodayKey() {
  // The day as korva takes it, so that the tests agree with it on every host (the C
  // runtime's own clock on Windows would read TZ as korva does not).
  const auto console = OpenHostConsole();
  const CalendarDay today = OpenMachineHost(*console)->Today();
  char key[32];
  std::snprintf(key, sizeof key, "%2d-%02d", today.month, today.day);
  return key;
}

std::string AnsweredToday(const std::string& hour) {
  return TodayKey() + " " + hour + ":17 Node 1 ANSWER 14400 baud\r\n";
}

std::string LogWithTally(const std::array<int, 24>& calls) {
  return LogWithTally(calls, TodayKey());
}

// An hour with n calls gets n answered lines and n unanswered ones of the given day, then one
// answered line of 01-01. Two calls in hour 3 thus make five lines, of which two are answered
// calls of that day. The 01-01 lines stay noise even on New Year's Day, whose key from TodayKey
// begins with a space, not a zero.
std::string LogWithTally(const std::array<int, 24>& calls, const std::string& day_key) {
  std::string log = "   Call log of The Rusty Modem BBS\r\n";
  for (int hour = 1; hour <= 24; ++hour) {
    char field[3];
    std::snprintf(field, sizeof field, "%02d", hour);
    for (int call = 0; call < calls[static_cast<std::size_t>(hour - 1)]; ++call) {
      log += day_key + " " + field + ":17 Node 1 ANSWER 14400 baud\r\n";
      log += day_key + " " + field + ":20 Node 2 RING, no carrier\r\n";
    }
    log += "01-01 " + std::string(field) + ":00 Node 1 ANSWER 2400 baud\r\n";
  }
  return log;
}

// The first entry is hour 1, so the peak of 40 falls in hour 20 and the 0 in hour 24.
// RustyModemBoard in web_boards.cpp repeats these figures; change both together.
const std::array<int, 24> kRustyModemCalls = {6, 8, 3, 5, 3, 5, 5,  14, 13, 31, 8, 6,
                                              7, 4, 3, 8, 5, 6, 17, 40, 29, 15, 4, 0};

std::string ProgressLine(const std::string& text, std::size_t indent) {
  return std::string(indent, ' ') + text + "\r\n";
}

// A missing file is recorded as a failure and the test goes on with an empty text, since gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::string Golden(const std::string& name) {
  std::ifstream in(fs::path(KORVA_GOLDEN_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "no golden file " << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The report with each note's wrapped lines joined again: a line of a note's text
// stands under it after 8 spaces, where a line laid out already (a log line, carets)
// stands after more.
std::string NotesUnwrapped(const std::string& report) {
  std::vector<std::string> lines;
  bool in_note = false;
  for (std::size_t begin = 0; begin < report.size();) {
    const std::size_t end = report.find(kHostLineEnd, begin);
    const std::string line = report.substr(begin, end - begin);
    // A last line without a line end finds npos: substr then takes the rest of the report, and
    // moving to its size ends the loop.
    begin = end == std::string::npos ? report.size() : end + kHostLineEnd.size();
    const bool continued = in_note && line.compare(0, 8, std::string(8, ' ')) == 0 &&
                           line.size() > 8 && line[8] != ' ';
    if (continued) {
      lines.back() += " " + line.substr(8);
      continue;
    }
    // A line indented by more than 8 spaces comes here too and ends the note, so an 8-space line
    // after it is not joined to it.
    in_note = line.compare(0, 8, "  Note: ") == 0;
    lines.push_back(line);
  }
  std::string text;
  for (const std::string& kept : lines) {
    text += kept + kHostLineEnd;
  }
  return text;
}

// The first line of a note wider than a terminal's 80 columns, or an empty text.
std::string WidestNoteLine(const std::string& report) {
  bool in_note = false;
  for (std::size_t begin = 0; begin < report.size();) {
    const std::size_t end = report.find(kHostLineEnd, begin);
    const std::string line = report.substr(begin, end - begin);
    begin = end == std::string::npos ? report.size() : end + kHostLineEnd.size();
    in_note = line.compare(0, 8, "  Note: ") == 0 ||
              (in_note && line.compare(0, 8, std::string(8, ' ')) == 0);
    // The search starts beyond the 8-column margin, so a space found there means the line could
    // have been broken. A margin followed by one 90-byte word has none and is let through.
    if (in_note && line.size() > 80 && line.find(' ', 10) != std::string::npos) {
      return line;
    }
  }
  return std::string();
}

std::string UserKorvaRunsAs() {
#ifdef _WIN32
  char name[256];
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) != 0 ? std::string(name) : std::string();
#else
  // The effective user is asked for, since that is the one whose rights decide file access.
  return UserNamed(static_cast<int>(geteuid()));
#endif
}

std::string InterpreterStandIn() {
  const std::string built = KORVA_INTERPRETER_STAND_IN;
  return built.empty() ? built : fs::absolute(built).make_preferred().string();
}

void ScratchBoard::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::random_device random;
  // The random number keeps apart runs of the same test that go on at the same time or that left a
  // folder behind.
  const fs::path root = fs::temp_directory_path() /
                        ("korva-" + std::string(test->name()) + "-" + std::to_string(random()));
  fs::create_directories(root / "board");
  root_ = root.string();
  board_ = (root / "board").string();
}

void ScratchBoard::TearDown() {
  // With an error code remove_all reports a failure instead of throwing, so a folder that cannot
  // be removed does not fail the test.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string ScratchBoard::Path(const std::string& relative) const {
  return (BoardFile(board_, relative)).string();
}

// Makes missing parent folders and replaces an existing file. A failed ASSERT returns only from
// Write itself; the calling test runs on unless it checks for fatal failures.
void ScratchBoard::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = BoardFile(board_, relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ScratchBoard::Read(const std::string& relative) const {
  std::ifstream in(BoardFile(board_, relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ScratchBoard::Exists(const std::string& relative) const {
  return fs::exists(BoardFile(board_, relative));
}

void ScratchBoard::MakeDirectory(const std::string& relative) const {
  fs::create_directories(BoardFile(board_, relative));
}

std::vector<std::string> ScratchBoard::EntriesOf(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(BoardFile(board_, relative))) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no particular order, so they are sorted for
  // comparison with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

ScratchBoard::Tree ScratchBoard::BoardTree() const {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(board_)) {
    const std::string relative = fs::relative(entry.path(), board_).generic_string();
    // is_regular_file follows links, hence the separate check: a link is listed by name, and its
    // target is not read.
    const bool file = entry.is_regular_file() && !entry.is_symlink();
    tree[relative] = file ? std::make_pair(Read(relative), fs::last_write_time(entry.path()))
                          : std::make_pair(std::string("<not a file>"), fs::file_time_type{});
  }
  return tree;
}

void ScratchBoard::AgeBoard() const {
  for (const auto& entry : fs::recursive_directory_iterator(board_)) {
    // Links are passed over because setting the time through one would date its target, which may
    // lie outside the board.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      fs::last_write_time(entry.path(),
                          fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    }
  }
}

void ScratchBoard::LayOut(const BoardLines& lines, const std::string& log) const {
  Write("KORVA.CTL", lines.File());
  Write(lines.log_directory + "/gt.log", log);
  MakeDirectory(lines.graph_directory);
}

Outcome ScratchBoard::Run(const std::vector<EnvironmentChange>& changes) const {
  return RunKorvaIn(board_, changes);
}

Outcome ScratchBoard::KeepingInputs(const std::string& log_directory,
                                    const std::function<Outcome()>& run) const {
  const std::vector<std::string> inputs = {"KORVA.CTL", log_directory + "/gt.log"};
  std::vector<Snapshot> before;
  for (const std::string& input : inputs) {
    // The snapshots must be taken before the run and in the order of `inputs`, as the check below
    // pairs them by index.
    before.push_back(Dated(BoardFile(board_, input)));
  }
  const Outcome outcome = run();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_TRUE(Taken(BoardFile(board_, inputs[i])) == before[i]) << inputs[i] << " was changed";
  }
  return outcome;
}

// The folder is fixed to "logs", the default of BoardLines. For a board with another log
// directory, call KeepingInputs with its name; here the missing log would compare equal to itself
// and go unchecked.
Outcome ScratchBoard::RunKeepingInputs(const std::vector<EnvironmentChange>& changes) const {
  return KeepingInputs("logs", [&] { return Run(changes); });
}

Outcome ScratchBoard::RunWith(const std::vector<std::string>& arguments,
                              const std::vector<EnvironmentChange>& changes) const {
  return RunKorvaWithArguments(board_, arguments, changes);
}

}  // namespace korva::testing
