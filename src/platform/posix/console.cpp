// The console on a POSIX host: standard output and standard error as file descriptors,
// and the UTF-8 view of a terminal whose locale speaks UTF-8. Nothing here is
// Linux-only (nl_langinfo(CODESET) is POSIX).

#include "platform/console.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/posix/console.h"
#include "platform/posix/descriptor.h"
#include "platform/preparation.h"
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
  static const bool utf8 = [] {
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
  }();
  return utf8;
}

// Set by the first write to standard output that found nobody reading it.
bool console_reader_gone = false;

}  // namespace

bool ConsoleIsUtf8Terminal() {
  static const bool utf8_terminal = isatty(STDOUT_FILENO) && LocaleSpeaksUtf8();
  return utf8_terminal;
}

void PrepareConsole() {
  signal(SIGPIPE, SIG_IGN);  // a closed pipe: EPIPE, a failed write like any other
}

void WriteConsole(const Text& bytes) {
  const int error = WriteWhole(STDOUT_FILENO, ConsoleIsUtf8Terminal() ? Cp437ToUtf8(bytes) : bytes);
  if (error != 0) {
    console_reader_gone = console_reader_gone || error == EPIPE;
    throw SystemFailure(error, "cannot write", "standard output");
  }
}

bool ConsoleReaderGone() {
  return console_reader_gone;
}

void ReportConsoleFailure(const Text& report) {
  WriteReasonLine(report);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    const char prompt[] = "Press Enter to end.\n";
    ssize_t ignored = write(STDERR_FILENO, prompt, sizeof prompt - 1);
    char key;
    ignored = read(STDIN_FILENO, &key, 1);
    (void)ignored;
  }
}

const char kHostLineEnd[] = "\n";

const char kManualHint[] = "The manual: man korva";

void WriteErrorLine(const Text& line) {
  const bool utf8 = isatty(STDERR_FILENO) && LocaleSpeaksUtf8();
  const Text shown = (utf8 ? Cp437ToUtf8(line) : line) + kHostLineEnd;
  const ssize_t ignored = write(STDERR_FILENO, shown.data(), shown.size());
  (void)ignored;
}

void WriteReasonLine(const Text& reason) {
  WriteErrorLine("korva: " + reason);
}

}  // namespace korva
