#pragma once

// The console (standard output) and standard error, as the host shows them: on a
// UTF-8 terminal the code-page-437 bytes are converted, on a Windows console the code
// page is 437; anywhere else the bytes go out as they are.

#include <memory>

#include "text/text.h"

namespace korva {

// What a line on standard error tells: why korva failed (or was refused), or what a
// run that goes on warns of.
enum class ErrorLineKind { kFailure, kWarning };

class Console {
 public:
  virtual ~Console() = default;

  // Writes bytes to standard output at once; a failed write is a RunFailure.
  virtual void Write(const Text& bytes) = 0;

  // Whether what goes to standard output is converted on its way (to UTF-8, on a
  // UTF-8 terminal), so that what a child program prints must pass through Write too.
  virtual bool ConvertsOutput() const = 0;

  // One line on standard error, ended by the host's line end. Its bytes above 127 are
  // converted from code page 437 when standard error is a UTF-8 terminal; where
  // standard error is systemd's journal, the line is filed at the priority `kind`
  // says. A failed write is ignored: there is nowhere left to tell of it.
  virtual void WriteErrorLine(const Text& line, ErrorLineKind kind) = 0;

  // The last resort when the console itself fails: a short report on standard error,
  // then, when someone sits at a terminal, a wait for a key.
  virtual void ReportFailure(const Text& report) = 0;

  // Whether a write to standard output has failed because nothing reads it any more (a
  // pipe whose reader has closed it, as `head` does once it has its lines).
  bool ReaderGone() const { return reader_gone_; }

  // The reason line: "korva: " and the reason, written as WriteErrorLine writes.
  void WriteReasonLine(const Text& reason) {
    WriteErrorLine("korva: " + reason, ErrorLineKind::kFailure);
  }

  // The line of a run that goes on: "korva: warning: " and what it warns of.
  void WriteWarningLine(const Text& warning) {
    WriteErrorLine("korva: warning: " + warning, ErrorLineKind::kWarning);
  }

 protected:
  // Called by a failed write to standard output; `reader_gone` says whether it failed
  // because nothing reads it any more.
  void NoteFailedWrite(bool reader_gone) { reader_gone_ = reader_gone_ || reader_gone; }

 private:
  bool reader_gone_ = false;
};

// The process's own console, for one run or one option: on Windows its code page is
// 437 while it exists, and the console's own afterwards.
std::unique_ptr<Console> OpenHostConsole();

// The host's own line end, for what korva writes for people rather than for the board
// (the usage text, the check's report, the reason line): LF on POSIX, CR LF on Windows.
extern const char kHostLineEnd[];

// Where the host keeps korva's manual, as the usage text's last line says it ("The
// manual: man korva"); empty where the host has no manual pages (Windows).
extern const char kManualHint[];

}  // namespace korva
