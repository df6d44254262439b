#pragma once

// The console (standard output) and standard error, as the host shows them: on a
// UTF-8 terminal the code-page-437 bytes are converted, on a Windows console the code
// page is 437; anywhere else the bytes go out as they are.

#include "text/text.h"

namespace korva {

// Writes bytes to standard output at once; a failed write is a RunFailure.
void WriteConsole(const Text& bytes);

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

}  // namespace korva
