#pragma once

#include <vector>

#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// Reads text lines by the one rule every input of korva follows:
// - the input ends at its physical end or at the first byte 26 (Ctrl-Z), whichever
//   comes first; nothing after a byte 26 is ever taken;
// - bytes 0 are invisible, as if they had been taken out of the input beforehand;
// - a CR ends a line, and an LF right after it belongs to that ending;
// - any other LF is part of the line, and so is a CR that comes right after a run of
//   such LFs (a second CR then ends the line);
// - the end of input ends the last line, which needs no line ending.
class LineReader {
 public:
  explicit LineReader(ByteSource& source);

  // The end-of-input test: true when nothing visible is left before the end.
  bool AtEnd();

  // The next line without its ending. Reading at the end of input is a RunFailure.
  Text ReadTextLine();

 private:
  static constexpr int kEnd = -1;
  int PeekByte();
  void SkipByte() { ++position_; }
  bool Refill();

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace korva
