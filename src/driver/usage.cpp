#include "driver/usage.h"

#include "driver/error_trap.h"
#include "platform/console.h"
#include "platform/process.h"

namespace korva {
namespace {

const char* const kUsageLines[] = {
    "Usage: korva [--check | --help | --version]",
    "",
    "korva reads a bulletin board's call log, counts today's answered calls hour by",
    "hour, and writes a 24-hour bar graph for the board to show its callers, and, when",
    "KORVA.CTL asks for it, a colour copy. Run it in the board's folder: it reads its",
    "control file KORVA.CTL from the current directory.",
    "",
    "  (none)      make today's graph and show it",
    "  --check     read KORVA.CTL and the call log as a run would, report what korva",
    "              finds and whether a run would succeed; writes no file",
    "  --help, -h  show this text",
    "  --version   show korva's version",
    "",
    "Any other argument is ignored. Exit status: 0 after a normal end, 1 after a",
    "failure, whose reason is the one line on standard error. The manual: man korva",
};

void WriteUsage() {
  Text text;
  for (const char* line : kUsageLines) {
    text += Text(line) + kHostLineEnd;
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
  return ErrorTrap().Guard(WriteUsage, NoFailureLines);
}

int PrintVersion() {
  PrepareProcess();
  return ErrorTrap().Guard(WriteVersion, NoFailureLines);
}

}  // namespace korva
