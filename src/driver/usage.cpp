/*
 * Answers the command lines that make no graph. The help and version texts go to standard output
 * under an error trap, whose Guard gives the exit status; a refused command line is reported on
 * standard error without a trap and gives a fixed status. Each entry point calls PrepareProcess
 * before it writes.
 */
#include "driver/usage.h"

#include "driver/error_trap.h"
#include "platform/console.h"
#include "platform/process.h"

namespace korva {
namespace {

// Differs from the 0 and 1 that a run gives, so a calling script can tell a refused command line
// from a failed run.
constexpr int kUnknownCommandLine = 2;

// Shared by the help text and the refusal, so that both show the same syntax.
const char kUsageLine[] = "Usage: korva [--check [--day M-DD] | --help | --version]";

const char* const kUsageLines[] = {
    kUsageLine,
    "",
    "korva reads a bulletin board's call log, counts today's answered calls hour by",
    "hour, and writes a 24-hour bar graph for the board to show its callers, and, when",
    "KORVA.CTL asks for it, a colour copy. Run it in the board's folder: it reads its",
    "control file KORVA.CTL from the current directory.",
    "",
    "  (none)        make today's graph and show it",
    "  --check       read KORVA.CTL and the call log as a run would, report what korva",
    "                finds and whether a run would succeed, and end with the graph a",
    "                run would write; tries each graph folder with a file it removes",
    "                at once, and writes nothing else",
    "  --day M-DD    after --check: the graph of that day (3-05 or 03-05), not today's",
    "  --help, -h    show this text",
    "  --version     show korva's version",
    "",
    "Only the first argument is an option (and --day after --check). Any other first",
    "argument that starts with -- is refused (exit status 2); every other argument is",
    "ignored, as board software may pass its own. Exit status: 0 after a normal end,",
    "1 after a failure, whose reason is the one line on standard error.",
};

void WriteUsage() {
  Text text;
  for (const char* line : kUsageLines) {
    // The entries carry no line end of their own, so an empty one becomes a blank line.
    text += Text(line) + kHostLineEnd;
  }
  // An empty hint is skipped, as appending it would leave a blank last line.
  if (*kManualHint != '\0') {
    text += Text(kManualHint) + kHostLineEnd;
  }
  WriteConsole(text);
}

void WriteVersion() {
  WriteConsole(Text("korva " KORVA_VERSION) + kHostLineEnd);
}

// Only the console can fail here, and its reason line is all there is to say.
void NoFailureLines() {}

}  // namespace

int PrintUsage() {
  PrepareProcess();
  return ErrorTrap().Guard(WriteUsage, NoFailureLines, ClosedConsole::kQuiet);
}

int PrintVersion() {
  PrepareProcess();
  return ErrorTrap().Guard(WriteVersion, NoFailureLines, ClosedConsole::kQuiet);
}

int PrintUsageError(const Text& complaint) {
  PrepareProcess();
  WriteReasonLine(complaint);
  WriteErrorLine(kUsageLine);
  return kUnknownCommandLine;
}

}  // namespace korva
