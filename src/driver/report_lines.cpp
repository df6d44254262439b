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

namespace {

const Text kNoteStart = "  Note: ";

// `text` cut at its spaces outside double quotes: where a line may break. A command's
// option ("-i") goes with the word before it, so that a command a note gives is never
// broken between the two.
std::vector<Text> Words(const Text& text) {
  std::vector<Text> words(1);
  bool quoted = false;
  for (const char byte : text) {
    quoted = quoted != (byte == '"');
    if (byte == ' ' && !quoted) {
      words.emplace_back();
    } else if (byte == '-' && words.back().empty() && words.size() > 1) {
      words.pop_back();
      words.back() += " -";
    } else {
      words.back() += byte;
    }
  }
  return words;
}

// `text` after `prefix`, then after `indent` on each further line, as many words to a
// line as kReportColumns holds (and a word too long for it alone on one).
void AddWrapped(std::vector<Text>& lines, const Text& prefix, const Text& indent,
                const Text& text) {
  const std::vector<Text> words = Words(text);
  Text line = prefix + words[0];
  for (std::size_t index = 1; index < words.size(); ++index) {
    if (line.size() + 1 + words[index].size() > kReportColumns && line.size() > indent.size()) {
      lines.push_back(line);
      line = indent + words[index];
    } else {
      line += " " + words[index];
    }
  }
  lines.push_back(line);
}

}  // namespace

void AddNotes(std::vector<Text>& lines, const std::vector<Text>& notes) {
  const Text indent(kNoteStart.size(), ' ');
  for (const Text& note : notes) {
    Text prefix = kNoteStart;
    std::size_t begin = 0;
    for (std::size_t end = note.find(kNoteLineBreak);; end = note.find(kNoteLineBreak, begin)) {
      const Text part = note.substr(begin, end - begin);
      if (!part.empty() && part[0] == ' ') {
        lines.push_back(prefix + part);
      } else {
        AddWrapped(lines, prefix, indent, part);
      }
      if (end == Text::npos) {
        break;
      }
      prefix = indent;
      begin = end + 1;
    }
  }
}

}  // namespace korva
