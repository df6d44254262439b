// The console on a POSIX host: standard output and standard error as file descriptors,
// the UTF-8 view of a terminal whose locale speaks UTF-8, and the priorities of lines
// that go to systemd's journal. Nothing here is Linux-only (nl_langinfo(CODESET) is
// POSIX; JOURNAL_STREAM is set only where systemd runs).

#include "platform/console.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/descriptor.h"
#include "text/cp437_to_utf8.h"

namespace korva {
namespace {

// Whether a locale name says UTF-8: "en_US.UTF-8", "C.utf8", any case.
bool NamesUtf8(const char* locale_name) {
  const Text name = UpperCased(locale_name);
  return name.find("UTF-8") != Text::npos || name.find("UTF8") != Text::npos;
}

// Whether the locale's character set is UTF-8. Minimal systems often set LANG to a
// UTF-8 locale that is not installed; setlocale then fails, but the terminal still
// speaks UTF-8, so the first of LC_ALL, LC_CTYPE, LANG that is set decides. The C
// library goes back to the "C" locale afterwards, so nothing else changes.
bool LocaleSpeaksUtf8() {
  bool speaks_utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    speaks_utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        speaks_utf8 = NamesUtf8(value);
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, "C");
  return speaks_utf8;
}

// Whether standard error is systemd's journal: a unit's process is told so in
// JOURNAL_STREAM ("device:inode" of the stream), which must name the very file
// standard error is, as a child started with other descriptors inherits the variable.
bool ErrorsGoToTheJournal() {
  const char* named = std::getenv("JOURNAL_STREAM");
  unsigned long long device = 0;
  unsigned long long inode = 0;
  char after = 0;
  struct stat errors;
  return named != nullptr && std::sscanf(named, "%llu:%llu%c", &device, &inode, &after) == 2 &&
         fstat(STDERR_FILENO, &errors) == 0 && errors.st_dev == device && errors.st_ino == inode;
}

// Standard output and standard error as file descriptors. What korva shows becomes
// UTF-8 only on a terminal whose locale speaks UTF-8: redirected output, like the
// graph files, keeps its code-page-437 bytes.
class PosixConsole final : public Console {
 public:
  PosixConsole() : PosixConsole(isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1) {}

  void Write(const Text& bytes) override {
    const int error = WriteWhole(STDOUT_FILENO, utf8_output_ ? Cp437ToUtf8(bytes) : bytes);
    if (error != 0) {
      NoteFailedWrite(error == EPIPE);
      throw SystemFailure(error, "cannot write", "standard output");
    }
  }

  bool ConvertsOutput() const override { return utf8_output_; }

  void WriteErrorLine(const Text& line, ErrorLineKind kind) override {
    const Text shown =
        JournalPriority(kind) + (utf8_errors_ ? Cp437ToUtf8(line) : line) + kHostLineEnd;
    // Nowhere is left to tell of a failed write on standard error.
    (void)WriteWhole(STDERR_FILENO, shown);
  }

  void ReportFailure(const Text& report) override {
    WriteReasonLine(report);
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      // A key ends the wait, and a failed read ends it as well.
      (void)WriteWhole(STDERR_FILENO, "Press Enter to end.\n");
      char key;
      const ssize_t ignored = read(STDIN_FILENO, &key, 1);
      (void)ignored;
    }
  }

 private:
  // Only a terminal needs the locale: loading it would cost a redirected run (a timer's
  // or cron's, whose bytes stay as they are) time for nothing.
  PosixConsole(bool output_is_terminal, bool errors_are_terminal)
      : utf8_locale_((output_is_terminal || errors_are_terminal) && LocaleSpeaksUtf8()),
        utf8_output_(utf8_locale_ && output_is_terminal),
        utf8_errors_(utf8_locale_ && errors_are_terminal) {}

  // The journal takes a line's priority from its start ("<4>" for a warning) and
  // stores the line without it; the package's unit files every other line as an error.
  Text JournalPriority(ErrorLineKind kind) const {
    if (!errors_to_journal_) {
      return Text();
    }
    return kind == ErrorLineKind::kWarning ? "<4>" : "<3>";
  }

  const bool utf8_locale_;
  const bool utf8_output_;
  const bool utf8_errors_;
  const bool errors_to_journal_ = ErrorsGoToTheJournal();
};

}  // namespace

std::unique_ptr<Console> OpenHostConsole() {
  return std::make_unique<PosixConsole>();
}

const char kHostLineEnd[] = "\n";

const char kManualHint[] = "The manual: man korva";

}  // namespace korva
