#include "settings/line_reader.h"

#include "text/run_failure.h"

namespace korva {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

LineReader::LineReader(ByteSource& source) : source_(source), buffer_(kBufferSize) {}

bool LineReader::Refill() {
  position_ = 0;
  filled_ = source_.Read(buffer_.data(), buffer_.size());
  return filled_ > 0;
}

// The next visible byte, left in place; kEnd at the end of input, for good.
int LineReader::PeekByte() {
  while (!ended_) {
    if (position_ == filled_ && !Refill()) {
      ended_ = true;
      break;
    }
    const char byte = buffer_[position_];
    if (byte == kEndOfFile) {
      ended_ = true;
      break;
    }
    if (byte != '\0') {
      return static_cast<unsigned char>(byte);
    }
    SkipByte();
  }
  return kEnd;
}

bool LineReader::AtEnd() {
  return PeekByte() == kEnd;
}

Text LineReader::ReadTextLine() {
  if (AtEnd()) {
    throw RunFailure("input past the end of the file");
  }
  Text line;
  bool after_line_feeds = false;
  for (int byte = PeekByte(); byte != kEnd; byte = PeekByte()) {
    SkipByte();
    if (byte == kCr && !after_line_feeds) {
      if (PeekByte() == kLf) {
        SkipByte();
      }
      return line;
    }
    line += static_cast<char>(byte);
    after_line_feeds = (byte == kLf);
  }
  return line;
}

}  // namespace korva
