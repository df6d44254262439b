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

// The local date: on POSIX hosts in the zone TZ gives, on Windows the system's own.
CalendarDay TodayLocal();

// Why the time zone is not the one the environment names (TZ naming something that is
// not a zone file, so UTC is used), or an empty text when it is.
Text TimeZoneNote();

// Opens an existing file for reading, no further than the size it has now. A missing
// file, a directory or any file that cannot be read is a RunFailure.
std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path);

// A file that replaces the one at `dos_path` whole: the bytes go to a new file beside
// it, which Close() renames over the old one (keeping its permissions). Without a
// successful Close() the old file stays exactly as it was. A path that names no
// regular file (a device, a pipe, someone else's link) or a file the run reads is a
// RunFailure before anything is written.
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

// The host's own line end, for what korva writes for people rather than for the board
// (the usage text, the check's report, the reason line): LF on POSIX, CR LF on Windows.
extern const char kHostLineEnd[];

// One line on standard error: "korva: ", the reason and the host's line end. The
// reason's bytes above 127 are converted from code page 437 when standard error is a
// UTF-8 terminal. A failed write is ignored: there is nowhere left to tell of it.
void WriteReasonLine(const Text& reason);

// What a DOS path names at the moment it is looked at; only for telling the operator
// what is wrong, never for deciding what a later open finds.
enum class PathKind { kMissing, kDirectory, kRegularFile, kOther };
struct PathProbe {
  PathKind kind = PathKind::kMissing;
  Text host_path;   // the path HostPath gives
  Text host_error;  // the host's text for why it could not be looked at, when missing
};
PathProbe ProbePath(const Text& dos_path);

}  // namespace korva
