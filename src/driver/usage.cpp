/*
 * Builds the help text from fixed prose and the table of options, and prints it, the version or a
 * complaint about the command line. Help and version go to standard output under the error trap,
 * which turns a failed write into the exit status. A complaint goes to standard error outside the
 * trap and has a status of its own.
 */
#include "driver/usage.h"

#include "driver/error_trap.h"
#include "driver/options.h"

namespace korva {
namespace {

// Differs from the 1 of a failed run, so that a calling script can tell a refused command line
// from a failure.
constexpr int kUnknownCommandLine = 2;

const char kUsageLine[] = "Usage: korva [--check [--day M-DD] | --help | --version]";

const char* const kAbout[] = {
    "korva reads a bulletin board's call log, counts today's answered calls hour",
    "by hour, and writes a 24-hour bar graph for the board to show its callers,",
    "and, when KORVA.CTL asks for them, a colour copy (line 6) and a web page",
    "(line 14). Run it in the board's folder: it reads its control file KORVA.CTL",
    "from the current directory.",
};

const char* const kCommandLineRules[] = {
    "Only the first argument is an option (and --day after --check). Any other first",
    "argument that starts with -- is refused (exit status 2); every other argument is",
    "ignored, as board software may pass its own. Exit status: 0 after a normal end,",
    "1 after a failure, whose reason is the one line on standard error.",
};

// The options' names stand in a column of this width, their descriptions after it.
constexpr std::size_t kLabelColumn = 14;

void AddOptionLines(std::vector<Text>& lines) {
  for (const OptionDescription& option : Options()) {
    const Text label = OptionLabel(option);
    // A label may have at most 14 bytes, as the unsigned subtraction would wrap round for a longer
    // one. A label of 6 bytes gives an indent of 2 + 6 + 8 = 16 columns.
    Text indent = "  " + label + Text(kLabelColumn - label.size(), ' ');
    for (const Text& line : option.lines) {
      lines.push_back(indent + line);
      // The label stands on the option's first line only; the same width in blanks keeps the lines
      // after it in the column.
      indent = Text(indent.size(), ' ');
    }
  }
}

void WriteUsage(Console& console) {
  Text text;
  for (const Text& line : UsageLines()) {
    text += line + kHostLineEnd;
  }
  console.Write(text);
}

// Only the console can fail here, and its reason line is all there is to say.
void NoFailureLines(Console&) {}

}  // namespace

std::vector<Text> UsageLines() {
  std::vector<Text> lines = {kUsageLine, ""};
  lines.insert(lines.end(), std::begin(kAbout), std::end(kAbout));
  lines.push_back("");
  AddOptionLines(lines);
  lines.push_back("");
  lines.insert(lines.end(), std::begin(kCommandLineRules), std::end(kCommandLineRules));
  // An empty hint adds no line, so the text then ends with the command-line rules and not with a
  // blank line.
  if (*kManualHint != '\0') {
    lines.push_back(kManualHint);
  }
  return lines;
}

int PrintUsage(Console& console) {
  // The text is put together inside the guarded call too, so a failure in building it is trapped
  // like one in writing it.
  return ErrorTrap(console).Guard([&console] { WriteUsage(console); }, NoFailureLines,
                                  ClosedConsole::kQuiet);
}

int PrintVersion(Console& console) {
  return ErrorTrap(console).Guard(
      [&console] { console.Write(Text("korva " KORVA_VERSION) + kHostLineEnd); }, NoFailureLines,
      ClosedConsole::kQuiet);
}

int PrintUsageError(Console& console, const Text& complaint) {
  console.WriteReasonLine(complaint);
  console.WriteErrorLine(kUsageLine, ErrorLineKind::kFailure);
  return kUnknownCommandLine;
}

}  // namespace korva
