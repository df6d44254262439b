/*
 * Lays out report lines so that values share a column and a note's later lines align under its
 * first.
 */
#include "driver/report_lines.h"

namespace korva {

Text CountLine(const Text& label, const Text& value) {
  constexpr std::size_t kLabelWidth = 42;
  // A label of 42 bytes or more still gets one space, so it never runs into its value.
  const std::size_t padding = label.size() < kLabelWidth ? kLabelWidth - label.size() : 1;
  return "  " + label + Text(padding, ' ') + value;
}

Text Quoted(const Text& value) {
  return "\"" + VisibleText(value) + "\"";
}

void AddNotes(std::vector<Text>& lines, const std::vector<Text>& notes) {
  const Text kNoteStart = "  Note: ";
  for (const Text& note : notes) {
    Text prefix = kNoteStart;
    std::size_t begin = 0;
    for (std::size_t end = note.find(kNoteLineBreak);; end = note.find(kNoteLineBreak, begin)) {
      // For the last piece end is npos, and the huge length makes substr take all that is left.
      lines.push_back(prefix + note.substr(begin, end - begin));
      if (end == Text::npos) {
        break;
      }
      prefix = Text(kNoteStart.size(), ' ');
      begin = end + 1;
    }
  }
}

}  // namespace korva
