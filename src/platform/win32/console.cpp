// The console on a Windows host: standard output and standard error as handles, and a
// console's output code page 437 while korva runs, its own given back on every way out.

#include "platform/console.h"

#include "platform/win32/files.h"
#include "platform/win32/interruption.h"

namespace korva {
namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// The graph and korva's own lines are code-page-437 bytes, and the interpreter's
// "type" copies them as they are: a console showing them must read them as 437.
// Output redirected to a file or a pipe has no code page and is left alone. The
// console belongs to whoever started korva (a board's event, an operator's window), so
// it gets its own code page back when this goes, or on an interruption.
class DosCodePage {
 public:
  DosCodePage() {
    if (!IsConsole(STD_OUTPUT_HANDLE)) {
      return;
    }
    const UINT previous = GetConsoleOutputCP();
    if (previous == 0 || previous == kDosCodePage) {
      return;
    }
    // Where it cannot be set, the bytes still reach the console, only drawn in its own
    // code page.
    if (SetConsoleOutputCP(kDosCodePage) != 0) {
      previous_ = previous;
      RestoreCodePageOnInterruption(previous);
    }
  }
  ~DosCodePage() {
    if (previous_ != 0) {
      RestoreCodePageOnInterruption(0);
      (void)SetConsoleOutputCP(previous_);  // nothing is left to tell of a failure
    }
  }
  DosCodePage(const DosCodePage&) = delete;
  DosCodePage& operator=(const DosCodePage&) = delete;

 private:
  UINT previous_ = 0;
};

class WindowsConsole final : public Console {
 public:
  void Write(const Text& bytes) override {
    if (const DWORD error = WriteWhole(GetStdHandle(STD_OUTPUT_HANDLE), bytes)) {
      // A pipe whose reader has gone gives one of these, depending on when it went
      // (Wine gives the last).
      NoteFailedWrite(error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
                      error == ERROR_PIPE_NOT_CONNECTED);
      throw SystemFailure(error, "cannot write", "standard output");
    }
  }

  // The console shows code page 437 itself.
  bool ConvertsOutput() const override { return false; }

  // The line's bytes stay code page 437, as the console's lines do. Nowhere is left to
  // tell of a failed write on standard error.
  void WriteErrorLine(const Text& line, ErrorLineKind) override {
    (void)WriteWhole(GetStdHandle(STD_ERROR_HANDLE), line + kHostLineEnd);
  }

  void ReportFailure(const Text& report) override {
    WriteReasonLine(report);
    // GetConsoleMode, not _isatty: _isatty calls the NUL device a terminal too.
    if (IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE)) {
      // A key ends the wait, and a failed read ends it as well.
      (void)WriteWhole(GetStdHandle(STD_ERROR_HANDLE), "Press Enter to end.\r\n");
      char key = 0;
      DWORD ignored = 0;
      (void)ReadFile(GetStdHandle(STD_INPUT_HANDLE), &key, 1, &ignored, nullptr);
    }
  }

 private:
  const DosCodePage code_page_;
};

}  // namespace

std::unique_ptr<Console> OpenHostConsole() {
  return std::make_unique<WindowsConsole>();
}

const char kHostLineEnd[] = "\r\n";

// Windows has no manual pages; the usage text is all korva.exe says of itself.
const char kManualHint[] = "";

}  // namespace korva
