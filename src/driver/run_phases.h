#pragma once

// The one list of a run's phases, in their order. A run and `korva --check` both walk
// it, so that the two cannot disagree on what fails and why. What differs is how each
// phase meets the world, which the PhaseWorld says: a run prints its banner, writes
// the graph files and shows the plain one; the check reports what it finds, writes no
// file and starts nothing, deciding instead what the writing and the starting would
// refuse.

#include <cstdint>
#include <memory>

#include "calllog/hour_tally.h"
#include "platform/board_lock.h"
#include "platform/local_date.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

class PhaseWorld {
 public:
  virtual ~PhaseWorld() = default;

  // Before anything is looked at.
  virtual void Begin() = 0;
  // Another run holds the board, and this one waits for it.
  virtual void WaitingForBoard() = 0;
  // The board is this run's from now on, after a wait or at once.
  virtual void BoardTaken() = 0;
  // What the board's lock does where the graph directory holds no lock file: a run
  // makes it, a check makes none and finds no run to wait for.
  virtual MissingLockFile LockFileWhereMissing() const = 0;
  // KORVA.CTL has been read.
  virtual void ControlFileRead(const ControlFile& control) = 0;
  // The progress text, which fits one screen line.
  virtual void Progress(const Text& progress_text) = 0;
  // The day whose calls are counted.
  virtual CalendarDay Today() = 0;
  // The call log has been scanned for that day.
  virtual void CallLogScanned(const ControlSettings& settings, CalendarDay today,
                              const HourTally& tally) = 0;
  // The graph file `kind` at `dos_path`, whose directory has been looked at.
  virtual std::unique_ptr<ByteSink> OpenGraphFile(GraphKind kind, const Text& dos_path) = 0;
  // The plain graph has been written.
  virtual void PlainGraphWritten() = 0;
  // The plain graph at `dos_path` is shown, the display command having been checked.
  virtual void ShowPlainGraph(const Text& dos_path) = 0;
  // Every phase has passed.
  virtual void End() = 0;
};

// Walks the phases from the banner to the colour copy; a failing phase throws its
// RunFailure, and no later phase runs.
void WalkPhases(PhaseWorld& world);

// "Creating GRAPH.TXT in C:\BOARD": names stripped of spaces and upper-cased for this
// line only.
Text ProgressText(const ControlSettings& settings);

// The progress text, which must fit one screen line: more than 81 bytes is a
// RunFailure that names them.
Text CheckedProgressText(const ControlSettings& settings);

// The command that shows the plain graph; longer than 124 bytes is a RunFailure.
Text CheckedDisplayCommand(const ControlSettings& settings);

// Whether the colour option (line 6) asks for the colour copy: it holds a "y" or "Y".
bool ColourCopyWanted(const ControlSettings& settings);

}  // namespace korva
