#pragma once

// The one list of a run's phases, in their order. A run and `korva --check` both walk
// it, so that the two cannot disagree on what fails and why. Each phase asks the host
// for what lies outside the program (a run's host is the machine; the check's a dry
// host that decides what writing and starting would refuse), and tells the world what
// it did, which a run and the check each show their own way: a run prints its banner
// and its progress, the check its report.

#include <cstdint>

#include "calllog/call_log_scan.h"
#include "calllog/hour_tally.h"
#include "platform/host.h"
#include "settings/control_file.h"
#include "text/byte_stream.h"
#include "text/calendar_day.h"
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
  // KORVA.CTL has been read.
  virtual void ControlFileRead(const ControlFile& control) = 0;
  // KORVA.CTL ends before its 13th line: what there is of it, before the run fails.
  virtual void ControlFileCut(const ControlFile& as_far_as_it_goes) = 0;
  // The progress text, which fits one screen line.
  virtual void Progress(const Text& progress_text) = 0;
  // The call log has been scanned for `day`.
  virtual void CallLogScanned(const ControlSettings& settings, CalendarDay day,
                              const ScannedLog& scanned) = 0;
  // The graph file `kind` has been opened, before a byte of it is written.
  virtual void GraphFileOpened(GraphKind kind) = 0;
  // The plain graph has been written.
  virtual void PlainGraphWritten() = 0;
  // The plain graph has been shown.
  virtual void PlainGraphShown() = 0;
  // Every phase has passed.
  virtual void End() = 0;
};

// Walks the phases from the banner to the colour copy, asking `host` for everything
// outside the program; a failing phase throws its RunFailure, and no later phase runs.
void WalkPhases(Host& host, PhaseWorld& world);

// "Creating GRAPH.TXT in C:\BOARD": names stripped of spaces and upper-cased for this
// line only.
Text ProgressText(const ControlSettings& settings);

// The progress text, which must fit one screen line: more than 81 bytes is a
// RunFailure that names them.
Text CheckedProgressText(const ControlSettings& settings);

// The command that shows the plain graph; longer than 124 bytes is a RunFailure.
Text CheckedDisplayCommand(const ControlSettings& settings);

}  // namespace korva
