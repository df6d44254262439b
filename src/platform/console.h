#pragma once

// The console (standard output) and standard error, as the host shows them: on a
// UTF-8 terminal the code-page-437 bytes are converted, on a Windows console the code
// page is 437; anywhere else the bytes go out as they are.

#include "text/text.h"

namespace korva {

// Writes bytes to standard output at once; a failed write is a RunFailure.
void WriteConsole(const Text& bytes);

// Whether a write to standard output has failed because nothing reads it any more (a
// pipe whose reader has closed it, as `head` does once it has its lines).
bool ConsoleReaderGone();

// The last resort when the console itself fails: a short report on standard error,
// then, when someone sits at a terminal, a wait for a key.
void ReportConsoleFailure(const Text& report);

// The host's own line end, for what korva writes for people rather than for the board
// (the usage text, the check's report, the reason line): LF on POSIX, CR LF on Windows.
extern const char kHostLineEnd[];

// One line on standard error, ended by the host's line end. Its bytes above 127 are
// converted from code page 437 when standard error is a UTF-8 terminal. A failed
// write is ignored: there is nowhere left to tell of it.
void WriteErrorLine(const Text& line);

// The reason line: "korva: " and the reason, written as WriteErrorLine writes.
void WriteReasonLine(const Text& reason);

// Where the host keeps korva's manual, as the usage text's last line says it ("The
// manual: man korva"); empty where the host has no manual pages (Windows).
extern const char kManualHint[];

}  // namespace korva
