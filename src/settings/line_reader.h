#pragma once

#include <vector>

#include "text/byte_stream.h"
#include "text/line_rule.h"
#include "text/text.h"

namespace korva {

// Whether a line the line rule gave holds an LF of its own: the mark of a file saved
// with LF line ends, whose LFs the rule takes as part of one long line.
inline bool HoldsLineFeeds(const Text& line) {
  return line.find(kLf) != Text::npos;
}

// How a line ended: the end of input needs no line ending.
enum class LineEnd { kCr, kCrLf, kEndOfInput };

// Reads text lines from a source by the line rule (text/line_rule.h).
class LineReader {
 public:
  explicit LineReader(ByteSource& source);

  // The end-of-input test: true when nothing visible is left before the end.
  bool AtEnd();

  // The next line without its ending. Reading at the end of input is a RunFailure.
  Text ReadTextLine();

  // How the line ReadTextLine last gave ended.
  LineEnd LastLineEnd() const { return last_line_end_; }

 private:
  // Whether unread bytes are in the buffer, reading more from the source when none
  // are. Once it has none left, the input has ended, which ends `line` if one has
  // begun, and the source is not read again.
  template <class Line>
  bool RefillOrEndInput(Line& line);

  ByteSource& source_;
  LineSplitter splitter_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  LineEnd last_line_end_ = LineEnd::kEndOfInput;
};

}  // namespace korva
