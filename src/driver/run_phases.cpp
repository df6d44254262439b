#include "driver/run_phases.h"

#include "calllog/call_log_scan.h"
#include "calllog/log_format.h"
#include "graph/colour_graph.h"
#include "graph/plain_graph.h"
#include "graph/web_graph.h"
#include "settings/colour_slots.h"
#include "text/run_failure.h"

namespace korva {
namespace {

constexpr std::size_t kLongestCommandLine = 124;
constexpr std::size_t kWidestConsoleLine = 81;

// `text` itself when it has at most `limit` bytes; a longer one is a RunFailure that
// names the settings that make it.
Text WithinLimit(const Text& text, const Text& what, std::size_t limit, const Text& holder) {
  if (text.size() > limit) {
    throw RunFailure(
        what + " \"" + text + "\" is " + NumberText(text.size()) + " bytes, more than the " +
        NumberText(limit) + " " + holder + ": shorten the graph file name (" +
        ControlFileLineFilling(&ControlSettings::graph_file_name) + ") or the graph directory (" +
        LineFilling(&ControlSettings::graph_directory) + ")");
  }
  return text;
}

// The directory part of a probed "directory\." path, as the operator wrote it.
Text WithoutDotEntry(const Text& host_path) {
  return host_path.size() >= 2 ? host_path.substr(0, host_path.size() - 2) : host_path;
}

// The looks a run takes before it opens each input and output, so that what is
// missing fails with a reason that names it and the line of KORVA.CTL behind it.
// What the looks miss, the opening itself still refuses.

// `what` (its name in the reasons) is a regular file; `named_by` says where its name
// comes from, for the reason when it is missing.
void RequireRegularFile(Host& host, const Text& path, const Text& what, const Text& named_by) {
  const PathProbe probe = host.ProbePath(path);
  if (probe.kind == PathKind::kMissing) {
    throw RunFailure("cannot open " + what + " " + probe.host_path + ": " + probe.host_error +
                     " (" + named_by + ")");
  }
  if (probe.kind != PathKind::kRegularFile) {
    throw RunFailure(what + " " + probe.host_path + " is not a regular file");
  }
}

ControlFile ReadControlFileOf(Host& host, PhaseWorld& world) {
  RequireRegularFile(host, kControlFileName, "the control file",
                     "korva runs in the board's folder, the one that holds KORVA.CTL");
  ControlFile control = ReadControlLines(*host.OpenInput(kControlFileName));
  if (control.lines_read < kControlLineCount) {
    world.ControlFileCut(control);
  }
  RequireWholeControlFile(control);
  return control;
}

// How reasons name the graph directory: its text and the line of KORVA.CTL it is.
Text GraphDirectoryNamed(const Text& shown) {
  return shown + " (" + ControlFileLineFilling(&ControlSettings::graph_directory) + ")";
}

void RequireGraphDirectory(Host& host, const ControlSettings& settings) {
  // Looking at "directory\." tells a missing directory from one that is a file, and
  // the empty directory (the root) from a missing one.
  const PathProbe probe = host.ProbePath(settings.graph_directory + "\\.");
  const Text shown = "the graph directory " + GraphDirectoryNamed(WithoutDotEntry(probe.host_path));
  if (probe.kind == PathKind::kMissing) {
    throw RunFailure(shown + " cannot be used: " + probe.host_error);
  }
  if (probe.kind != PathKind::kDirectory) {
    throw RunFailure(shown + " is not a directory");
  }
}

// The board's lock file stays in the graph directory from run to run, and a graph
// file of its name would replace it (a check, which makes no lock file, would not
// see it there).
void RefuseTheLockFilesName(const ControlSettings& settings) {
  if (UpperCased(settings.graph_file_name) == UpperCased(kBoardLockName)) {
    throw RunFailure("the graph file name \"" + settings.graph_file_name + "\" (" +
                     ControlFileLineFilling(&ControlSettings::graph_file_name) +
                     ") is the name of the board's lock file, which korva keeps in the graph "
                     "directory");
  }
}

// What the graph writers open their files with. A writer opens its file only once
// the bars it draws are known to be sound, so the look at the directory goes with the
// opening. No graph is written without the board held: where the lock could not be
// taken, a directory that refuses the graph file says so when it is opened (before a
// byte is written), and the lock's own reason comes only when it does not.
OutputOpener GraphOpener(const ControlSettings& settings, Host& host, PhaseWorld& world) {
  return [&settings, &host, &world](GraphKind kind, const Text& dos_path) {
    RefuseTheLockFilesName(settings);
    RequireGraphDirectory(host, settings);
    auto graph = host.OpenGraphFile(kind, dos_path);
    world.GraphFileOpened(kind);
    host.RequireBoardHeld(dos_path);
    return graph;
  };
}

// The graph files a run with these settings writes: the plain one, and the colour copy
// where it is asked for and its name can be made (where it cannot, the run fails
// when it comes to it).
std::vector<Text> GraphFilePaths(const ControlSettings& settings) {
  std::vector<Text> paths = {GraphPath(settings.graph_directory, settings.graph_file_name)};
  if (ColourCopyWanted(settings) && NamesAColourCopy(settings.graph_file_name)) {
    paths.push_back(GraphPath(settings.graph_directory, ColourFileName(settings.graph_file_name)));
  }
  if (WebCopyWanted(settings.web_file_name)) {
    paths.push_back(GraphPath(settings.graph_directory, settings.web_file_name));
  }
  return paths;
}

// The web copy replaces its file last of all: named like another graph file (in any
// letter case, as a DOS name is found) it would replace that graph with itself, and
// named like the lock file it would replace the lock. Refused before any graph is
// written.
void RefuseAWebCopyOfAnotherFilesName(const ControlSettings& settings) {
  if (!WebCopyWanted(settings.web_file_name)) {
    return;
  }
  const Text web_copy = UpperCased(settings.web_file_name);
  Text other;
  if (web_copy == UpperCased(settings.graph_file_name)) {
    other = "the plain graph's name (" + LineFilling(&ControlSettings::graph_file_name) + ")";
  } else if (web_copy == UpperCased(kBoardLockName)) {
    other = "the name of the board's lock file";
  } else {
    return;  // the colour copy's ends in .CBS, which a web copy's never does
  }
  throw RunFailure("the web copy's name \"" + settings.web_file_name + "\" (" +
                   ControlFileLineFilling(&ControlSettings::web_file_name) + ") is " + other +
                   ", which the web copy would replace");
}

// The settings a run uses are those of KORVA.CTL while the board is held, so that a
// control file saved (by rename, as editors save) while another run held the board is
// read as it is then. The locks live in the folders the graph files go into, which
// only the settings name: they are read once to find them, and again once they are
// held; should they then name other graph files, those are held in turn.
constexpr int kMostLockings = 10;

ControlFile ReadWhileHeld(Host& host, PhaseWorld& world) {
  ControlSettings settings = ReadControlFileOf(host, world).settings;
  for (int locking = 1;; ++locking) {
    const std::vector<Text> paths = GraphFilePaths(settings);
    host.LockBoard(paths, GraphDirectoryNamed(settings.graph_directory),
                   [&world] { world.WaitingForBoard(); });
    ControlFile control = ReadControlFileOf(host, world);
    if (GraphFilePaths(control.settings) == paths) {
      world.BoardTaken();
      return control;
    }
    if (locking == kMostLockings) {
      throw RunFailure("the graph files (" +
                       ControlFileLineFilling(&ControlSettings::graph_file_name) + ", " +
                       LineFilling(&ControlSettings::graph_directory) + " and " +
                       LineFilling(&ControlSettings::colour_option) + ") changed each of the " +
                       NumberText(kMostLockings) + " times korva read it to lock the board");
    }
    settings = control.settings;
  }
}

// The day's answered calls, and the day they are of.
struct DaysCalls {
  CalendarDay day;
  HourTally tally;
};

DaysCalls TallyOfToday(Host& host, const ControlSettings& settings, PhaseWorld& world) {
  RequireRegularFile(
      host, CallLogPath(settings.log_directory), "the call log",
      ControlFileLineFilling(&ControlSettings::log_directory) + " names its directory");
  const CalendarDay today = host.Today();
  const ScannedLog scanned = ScanCallLog(
      settings.log_directory, today, [&host](const Text& path) { return host.OpenInput(path); });
  world.CallLogScanned(settings, today, scanned);
  return DaysCalls{today, scanned.tally};
}

void ShowPlainGraph(Host& host, const ControlSettings& settings, PhaseWorld& world) {
  CheckedDisplayCommand(settings);  // refuses an over-long command before anything starts
  host.ShowPlainGraph(GraphPath(settings.graph_directory, settings.graph_file_name));
  world.PlainGraphShown();
}

}  // namespace

void WalkPhases(Host& host, PhaseWorld& world) {
  world.Begin();
  const ControlFile control = ReadWhileHeld(host, world);
  const ControlSettings& settings = control.settings;
  const ColourSlots slots = BuildColourSlots(settings);
  world.ControlFileRead(control);
  world.Progress(CheckedProgressText(settings));
  const DaysCalls calls = TallyOfToday(host, settings, world);
  RefuseAWebCopyOfAnotherFilesName(settings);
  if (WebCopyWanted(settings.web_file_name)) {
    host.RefuseAnInputAt(GraphPath(settings.graph_directory, settings.web_file_name));
  }
  const OutputOpener open = GraphOpener(settings, host, world);
  const std::int64_t name_indent = WritePlainGraph(settings, calls.tally, open);
  world.PlainGraphWritten();
  ShowPlainGraph(host, settings, world);
  if (ColourCopyWanted(settings)) {
    WriteColourGraph(settings, slots, calls.tally, name_indent, open);
  }
  if (WebCopyWanted(settings.web_file_name)) {
    WriteWebGraph(settings, slots, calls.tally, name_indent, calls.day, open);
  }
  world.End();
}

Text ProgressText(const ControlSettings& settings) {
  return "Creating " + UpperCased(StrippedOfSpaces(settings.graph_file_name)) + " in " +
         UpperCased(StrippedOfSpaces(settings.graph_directory));
}

Text CheckedProgressText(const ControlSettings& settings) {
  return WithinLimit(ProgressText(settings), "the progress line", kWidestConsoleLine,
                     "a screen line holds");
}

Text CheckedDisplayCommand(const ControlSettings& settings) {
  return WithinLimit("type " + GraphPath(settings.graph_directory, settings.graph_file_name),
                     "the display command", kLongestCommandLine, "the interpreter takes");
}

}  // namespace korva
