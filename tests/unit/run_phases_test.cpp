// The one list of phases, walked on a board in memory: which questions each kind of
// board has the host answer, in which order, and where and why a broken one stops.

#include "driver/run_phases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/memory_host.h"
#include "text/run_failure.h"

namespace korva {
namespace {

// Notes what the phases tell the world, as the host notes what they ask of it.
class NotingWorld final : public PhaseWorld {
 public:
  // Keeps a reference, not a copy, so the vector must outlive this object.
  explicit NotingWorld(std::vector<std::string>& noted) : noted_(noted) {}
  void Begin() override { noted_.push_back("(begin)"); }
  // No row below expects this note, nor the one for a cut control file. A phase that called either
  // on these boards would fail the comparison.
  void WaitingForBoard() override { noted_.push_back("(waiting)"); }
  void BoardTaken() override { noted_.push_back("(board taken)"); }
  void ControlFileRead(const ControlFile&) override { noted_.push_back("(control file read)"); }
  void ControlFileCut(const ControlFile& control) override {
    noted_.push_back("(control file cut after line " + std::to_string(control.lines_read) + ")");
  }
  void Progress(const std::string& text) override { noted_.push_back("(" + text + ")"); }
  void CallLogScanned(const ControlSettings&, CalendarDay, const ScannedLog& scanned) override {
    // Notes one hour only. Calls(14) is the hour from 2 P.M., where both calls of the sound
    // board's log fall (14:07 and 14:59), hence the 2 in the expected lists.
    noted_.push_back("(scanned: " + std::to_string(scanned.tally.Calls(14)) + " at 2 P.M.)");
  }
  void GraphFileOpened(GraphKind kind) override {
    // Any kind other than kPlain is noted as colour.
    noted_.push_back(kind == GraphKind::kPlain ? "(plain opened)" : "(colour opened)");
  }
  void PlainGraphWritten() override { noted_.push_back("(plain written)"); }
  void PlainGraphShown() override { noted_.push_back("(plain shown)"); }
  void End() override { noted_.push_back("(end)"); }

 private:
  std::vector<std::string>& noted_;
};

std::string ControlFileOf(const std::string& colour_option, const std::string& bar) {
  std::string file;
  for (const std::string& line :
       {std::string("graph.txt"), std::string("out"), std::string("logs"), std::string("Board"),
        std::string("-"), colour_option, bar, std::string(), std::string(), std::string(),
        std::string(), std::string(), std::string()}) {
    file += line + "\r\n";
  }
  return file;
}

// A sound board: KORVA.CTL, a log of two answered calls at 2 P.M. on 25 December, and
// the graph folder.
void SoundBoard(testing::MemoryHost& host) {
  host.inputs["korva.ctl"] = ControlFileOf("no", "*");
  host.inputs["logs\\gt.log"] = "12-25 14:07 ANSWER\r\n12-25 14:59 ANSWER\r\n";
  host.directories.insert("out");
}

// What passes before a graph file is opened. The control file is read before the lock is taken,
// because it names the file to lock, and again once the lock is held. An empty bar character and
// an absent graph directory both stop the run exactly here, before any file is opened. The third
// entry is the lock; rows with a colour copy replace it by its index, 2, so keep its place.
const std::vector<std::string> kUpToTheScan = {
    "(begin)",           "read korva.ctl",      "lock out\\graph.txt",         "read korva.ctl",
    "(board taken)",     "(control file read)", "(Creating GRAPH.TXT in OUT)", "today",
    "read logs\\gt.log", "read logs\\gt.log",   "(scanned: 2 at 2 P.M.)"};

// Works on a copy, so a row may change an entry of its list without touching the shared one.
std::vector<std::string> UpToTheScanAnd(const std::vector<std::string>& more) {
  std::vector<std::string> all = kUpToTheScan;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const std::vector<std::string> kPlainWrittenAndShown = {
    "open plain out\\graph.txt", "(plain opened)",      "put out\\graph.txt",
    "(plain written)",           "show out\\graph.txt", "(plain shown)"};

// Each row breaks or changes one thing on a sound board, then compares the whole list of notes, so
// an extra, lacking or misplaced step fails as surely as a wrong reason. A list that ends early
// shows the phase that stopped the run; "(end)" stands only in the two rows where every phase
// passes.
TEST(WalkPhases, AsksTheHostInTheRunsOrderAndStopsWhereABoardIsBroken) {
  const struct {
    const char* what;
    std::function<void(testing::MemoryHost&)> arrange;
    std::vector<std::string> noted;  // what was asked of the host and told the world
    std::string reason;              // empty: every phase passed
  } rows[] = {
      {"a sound board", [](testing::MemoryHost&) {},
       [] {
         auto all = UpToTheScanAnd(kPlainWrittenAndShown);
         all.push_back("(end)");
         return all;
       }(),
       ""},
      {"a colour copy asked for",
       [](testing::MemoryHost& host) { host.inputs["korva.ctl"] = ControlFileOf("Maybe", "*"); },
       [] {
         auto all = UpToTheScanAnd(kPlainWrittenAndShown);
         // "Maybe" counts as asking for the colour copy. One lock request then names both files,
         // well before the second of them is opened.
         all[2] = "lock out\\graph.txt out\\graph.CBS";
         // The colour copy comes after the plain graph has been written and shown, and it is not
         // shown itself.
         all.insert(all.end(), {"open colour out\\graph.CBS", "(colour opened)",
                                "put out\\graph.CBS", "(end)"});
         return all;
       }(),
       ""},
      {"no control file",
       [](testing::MemoryHost& host) { host.inputs.erase("korva.ctl"); },
       {"(begin)"},
       "cannot open the control file korva.ctl: No such file or directory (korva runs in the "
       "board's folder, the one that holds KORVA.CTL)"},
      {"no call log",
       [](testing::MemoryHost& host) { host.inputs.erase("logs\\gt.log"); },
       {"(begin)", "read korva.ctl", "lock out\\graph.txt", "read korva.ctl", "(board taken)",
        "(control file read)", "(Creating GRAPH.TXT in OUT)"},
       "cannot open the call log logs/gt.log: No such file or directory (line 3 of KORVA.CTL "
       "names its directory)"},
      {"an empty bar character",
       [](testing::MemoryHost& host) { host.inputs["korva.ctl"] = ControlFileOf("no", ""); },
       kUpToTheScan, "the bar character (line 7 of KORVA.CTL) is empty"},
      {"no graph directory", [](testing::MemoryHost& host) { host.directories.clear(); },
       kUpToTheScan,
       "the graph directory out (line 2 of KORVA.CTL) cannot be used: No such file "
       "or directory"},
      {"a board held by nobody's lock",
       [](testing::MemoryHost& host) { host.lock_refusal = "the board's lock file is refused"; },
       UpToTheScanAnd({"open plain out\\graph.txt", "(plain opened)"}),
       "the board's lock file is refused"},
      {"a graph file that cannot be written",
       [](testing::MemoryHost& host) { host.write_failure = "cannot write out/graph.txt"; },
       UpToTheScanAnd({"open plain out\\graph.txt", "(plain opened)"}),
       "cannot write out/graph.txt"},
      {"an interpreter that cannot start",
       [](testing::MemoryHost& host) {
         // With the colour copy asked for as well, the row proves that a failed display stops the
         // run before that copy is opened, though the lock already names it.
         host.inputs["korva.ctl"] = ControlFileOf("yes", "*");
         host.display_failure = "cannot start /bin/sh: No such file or directory";
       },
       [] {
         // "show" is noted because the host was asked, but "(plain shown)" is absent because the
         // asking failed.
         auto all =
             UpToTheScanAnd({"open plain out\\graph.txt", "(plain opened)", "put out\\graph.txt",
                             "(plain written)", "show out\\graph.txt"});
         all[2] = "lock out\\graph.txt out\\graph.CBS";
         return all;
       }(),
       "cannot start /bin/sh: No such file or directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    testing::MemoryHost host;
    SoundBoard(host);
    // Must follow SoundBoard, since the rows erase or overwrite what it set up.
    row.arrange(host);
    // The world notes into the host's list, so that both stand in the order they came.
    NotingWorld world(host.asked);
    // Stays empty when nothing is thrown, which is what the rows of a sound run expect.
    std::string reason;
    try {
      WalkPhases(host, world);
    } catch (const RunFailure& failure) {
      reason = failure.what();
    }
    EXPECT_EQ(host.asked, row.noted);
    EXPECT_EQ(reason, row.reason);
  }
}

}  // namespace
}  // namespace korva
