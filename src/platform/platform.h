#pragma once

// What the rest of korva may ask of the host. Paths given here are DOS path texts
// (directory, backslash, file name); each host turns them into its own paths.

#include <memory>

#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

struct CalendarDay {
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Puts the process in the state the run expects: a closed pipe or a file-size limit
// shows as a failed write rather than a killed process, and the console takes bytes
// untranslated.
void PrepareProcess();

// The host's local date, time zone honoured.
CalendarDay TodayLocal();

// Opens an existing file for reading. A missing file, a directory or any file that
// cannot be read is a RunFailure.
std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path);

// Creates the file, or empties it when it exists. Failure is a RunFailure.
std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path);

// The host path the DOS path names, matched against existing files as the host
// requires; the path that OpenForReading or OpenForWriting would use.
Text HostPath(const Text& dos_path);

// Holds the board for one run: an exclusive advisory lock on the control file, taken
// when it is first opened and kept until the run ends, so two runs never mix their
// graph files. A second run waits for it, at most 60 seconds, then fails. A control
// file that cannot be opened fails here as it would when read.
class BoardLock {
 public:
  virtual ~BoardLock() = default;
};
std::unique_ptr<BoardLock> LockBoard(const Text& control_file_dos_path);

// Writes bytes to standard output at once; a failed write is a RunFailure.
void WriteConsole(const Text& bytes);

// Copies the file at `dos_path` to the console through the command interpreter
// (COMSPEC, or the host's default) and waits for it. The interpreter only ever sees
// the path as data. What the command does is not looked at; an interpreter that
// cannot be started is a RunFailure.
void ShowThroughInterpreter(const Text& dos_path);

// The last resort when the console itself fails: a short report on standard error,
// then, when someone sits at a terminal, a wait for a key.
void ReportConsoleFailure(const Text& report);

}  // namespace korva
