// The console on a Windows host: standard output and standard error as handles, in
// binary mode, and a console's output code page 437 for the run, restored on every way
// out.

#include "platform/console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/preparation.h"
#include "platform/win32/files.h"

namespace korva {
namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// The console's output code page as it was before the run, 0 while korva has not
// changed it. The console belongs to whoever started korva (a board's event, an
// operator's window), so it gets its own code page back on every way out.
UINT code_page_to_restore = 0;

void RestoreConsoleCodePage() {
  const UINT previous = code_page_to_restore;
  code_page_to_restore = 0;
  if (previous != 0) {
    SetConsoleOutputCP(previous);
  }
}

// Ctrl+C, Ctrl+Break and a closed console window end korva in Windows' default way,
// which runs no exit handler of the C runtime: put the code page back first.
BOOL WINAPI RestoreCodePageOnInterrupt(DWORD) {
  RestoreConsoleCodePage();
  return FALSE;
}

// The graph and korva's own lines are code-page-437 bytes, and the interpreter's
// "type" copies them as they are: a console showing them must read them as 437.
// Output redirected to a file or a pipe has no code page and is left alone.
void UseDosCodePageOnConsole() {
  if (!IsConsole(STD_OUTPUT_HANDLE)) {
    return;
  }
  const UINT previous = GetConsoleOutputCP();
  if (previous == 0 || previous == kDosCodePage) {
    return;
  }
  if (SetConsoleOutputCP(kDosCodePage) == 0) {
    return;  // the bytes still reach the console, only drawn in its own code page
  }
  code_page_to_restore = previous;
  // A normal end and the error trap's end both leave through exit().
  std::atexit(RestoreConsoleCodePage);
  SetConsoleCtrlHandler(RestoreCodePageOnInterrupt, TRUE);
}

// Set by the first write to standard output that found nobody reading it.
bool console_reader_gone = false;

}  // namespace

void PrepareConsole() {
  // korva writes CR LF itself. Its console lines go straight to the handle, but the C
  // runtime's stdout must never turn them into CR CR LF either.
  _setmode(_fileno(stdout), _O_BINARY);
  UseDosCodePageOnConsole();
}

void WriteConsole(const Text& bytes) {
  if (const DWORD error = WriteWhole(GetStdHandle(STD_OUTPUT_HANDLE), bytes)) {
    // A pipe whose reader has gone gives one of these, depending on when it went (Wine
    // gives the last).
    console_reader_gone = console_reader_gone || error == ERROR_NO_DATA ||
                          error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
    throw SystemFailure(error, "cannot write", "standard output");
  }
}

bool ConsoleReaderGone() {
  return console_reader_gone;
}

void ReportConsoleFailure(const Text& report) {
  WriteReasonLine(report);
  // GetConsoleMode, not _isatty: _isatty calls the NUL device a terminal too.
  if (IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE)) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD ignored = 0;
    const char prompt[] = "Press Enter to end.\r\n";
    WriteFile(error, prompt, sizeof prompt - 1, &ignored, nullptr);
    char key = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &key, 1, &ignored, nullptr);
  }
}

const char kHostLineEnd[] = "\r\n";

// Windows has no manual pages; the usage text is all korva.exe says of itself.
const char kManualHint[] = "";

// The line's bytes stay code page 437, as the console's lines do.
void WriteErrorLine(const Text& line) {
  const Text shown = line + kHostLineEnd;
  DWORD ignored = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), shown.data(), static_cast<DWORD>(shown.size()),
            &ignored, nullptr);
}

void WriteReasonLine(const Text& reason) {
  WriteErrorLine("korva: " + reason);
}

}  // namespace korva
