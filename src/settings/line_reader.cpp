#include "settings/line_reader.h"

#include "text/run_failure.h"

namespace korva {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Collects the pieces of one line.
struct LineText {
  Text text;
  bool ended = false;

  void Piece(const char* bytes, std::size_t count) { text.append(bytes, count); }
  void End() { ended = true; }
};

}  // namespace

LineReader::LineReader(ByteSource& source) : source_(source), buffer_(kBufferSize) {}

template <class Line>
bool LineReader::RefillOrEndInput(Line& line) {
  if (splitter_.Ended()) {
    return false;
  }
  if (position_ == filled_) {
    position_ = 0;
    filled_ = source_.Read(buffer_.data(), buffer_.size());
    if (filled_ == 0) {
      splitter_.EndInput(line);
      return false;
    }
  }
  return true;
}

bool LineReader::AtEnd() {
  LineText none;
  while (RefillOrEndInput(none)) {
    position_ += splitter_.TakeZeros(buffer_.data() + position_, filled_ - position_);
    if (position_ < filled_) {
      return splitter_.Ended();
    }
  }
  return true;
}

Text LineReader::ReadTextLine() {
  if (AtEnd()) {
    throw RunFailure("input past the end of the file");
  }
  LineText line;
  while (!line.ended && RefillOrEndInput(line)) {
    position_ += splitter_.Take(buffer_.data() + position_, filled_ - position_, line);
  }
  // The line is read up to the byte after its CR, so that an LF there is taken with
  // its ending: the ending's last byte is that LF, or else the CR or a byte 0.
  last_line_end_ = LineEnd::kEndOfInput;
  if (splitter_.EndingOpen() && !splitter_.Ended()) {
    last_line_end_ = LineEnd::kCr;
    while (splitter_.EndingOpen() && RefillOrEndInput(line)) {
      position_ += splitter_.Take(buffer_.data() + position_, filled_ - position_, line);
      if (position_ > 0 && buffer_[position_ - 1] == kLf) {
        last_line_end_ = LineEnd::kCrLf;
      }
    }
  }
  return line.text;
}

}  // namespace korva
