/*
 * Composes the report's lines on a run's output and returns them as text, leaving the printing to
 * the caller. GraphFileLines joins a file's path line with the notes on its name, which
 * HiddenNameNotes and ColourNameNotes supply as empty lists when there is nothing to say. The
 * other functions each give a heading or a single line, and no state is kept between calls.
 */
#include "driver/output_report.h"

#include "calllog/log_format.h"
#include "driver/report_lines.h"
#include "graph/colour_graph.h"

namespace korva {
namespace {

constexpr std::size_t kColourSuffixBytes = 4;  // ".CBS", which replaces as many

// The last part of a path, after its last separator.
Text FileNamePart(const Text& path) {
  // Either slash counts as a separator. A path ending in one gives an empty name.
  const std::size_t separator = path.find_last_of("/\\");
  return separator == Text::npos ? path : path.substr(separator + 1);
}

// A name holding a dot loses its last 4 bytes to ".CBS", whatever they are: only a dot
// and three letters at its end make the colour copy's name what an operator expects.
std::vector<Text> ColourNameNotes(const ControlSettings& settings) {
  // No note for a name without a dot, under 4 bytes, or with a dot fourth from its end, as in
  // "GRAPH.TXT". "GRAPH.TX" is noted, as its last 4 bytes are "H.TX". The size test must stay
  // before the index, whose unsigned subtraction would wrap on a shorter name.
  const Text& name = settings.graph_file_name;
  if (!Contains(name, ".") || name.size() < kColourSuffixBytes ||
      name[name.size() - kColourSuffixBytes] == '.') {
    return {};
  }
  return {"the colour copy's name comes from " + LineFilling(&ControlSettings::graph_file_name) +
          ", " + Quoted(name) + ": a name holding a dot gives its last 4 bytes (" +
          Quoted(name.substr(name.size() - kColourSuffixBytes)) +
          ") to \".CBS\", so \"GRAPH.TXT\" gives \"GRAPH.CBS\", but this one gives " +
          Quoted(ColourFileName(name))};
}

std::vector<Text> HiddenNameNotes(const Text& host_path) {
  const Text name = FileNamePart(host_path);
  // The empty test protects name[0].
  if (name.empty() || name[0] != '.') {
    return {};
  }
  return {Quoted(name) + " starts with a dot, which hides it from ls and many file lists"};
}

}  // namespace

Text CheckTitle(const Text& board_folder) {
  const Text folder = board_folder.empty() ? Text("this folder (which the host cannot name)")
                                           : Quoted(board_folder);
  // KORVA_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
  return "korva " KORVA_VERSION " --check: the board in " + folder + ", as a run would find it";
}

std::vector<Text> OutputHeading() {
  // The sentence is broken by hand because headings do not pass through the wrapping in AddNotes.
  return {"", "What a run would write and show; each graph file's folder is tried with a new",
          "file that leaves nothing behind:"};
}

std::vector<Text> GraphFileLines(GraphKind kind, const Text& host_path, const Text& replaced,
                                 const ControlSettings& settings) {
  Text named = Quoted(host_path);
  // The link's target is named only when it differs from the path itself.
  if (replaced != host_path) {
    named += ", a link to " + Quoted(replaced);
  }
  const char* const what = kind == GraphKind::kPlain    ? "plain graph"
                           : kind == GraphKind::kColour ? "colour copy"
                                                        : "web copy";
  std::vector<Text> lines = {CountLine(what, named)};
  // Judged by the path's own name, not by the file a link leads to.
  std::vector<Text> notes = HiddenNameNotes(host_path);
  if (kind == GraphKind::kColour) {
    const std::vector<Text> colour_notes = ColourNameNotes(settings);
    notes.insert(notes.end(), colour_notes.begin(), colour_notes.end());
  }
  // Appends after the path line, so the notes stand beneath the file they concern.
  AddNotes(lines, notes);
  return lines;
}

Text InterpreterLine(const Text& interpreter) {
  return CountLine("shown through", Quoted(interpreter));
}

Text NoColourCopyLine() {
  return CountLine("colour copy", "none (" + LineFilling(&ControlSettings::colour_option) + ")");
}

std::vector<Text> PreviewHeading(ReportDay day) {
  // The added phrase brings its own leading space, so the heading reads properly with or without
  // it.
  const Text when = day.given ? " on the day given (" + Quoted(DayKey(day.day)) + ")" : Text();
  return {"", "The plain graph a run would write" + when + ", as the console shows it:", ""};
}

}  // namespace korva
