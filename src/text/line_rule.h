#pragma once

// The one rule by which every input of korva is cut into lines:
// - the input ends at its physical end or at the first byte 26 (Ctrl-Z), whichever
//   comes first; nothing after a byte 26 is ever taken;
// - bytes 0 are dropped, as if they had been taken out of the input beforehand: the
//   bytes left, up to the end of input, are the visible bytes;
// - a CR ends a line, and an LF right after it belongs to that ending;
// - any other LF is part of the line, and so is a CR that comes right after a run of
//   such LFs (a second CR then ends the line);
// - the end of input ends the last line, which needs no line ending.

#include <algorithm>
#include <cstddef>

namespace korva {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = '\x1A';

// Bytes the rule has to look at one by one: 0, CR, LF and 26; every other byte joins
// the line.
inline bool IsZeroCrLfOrEndOfFile(char byte) {
  return byte == '\0' || byte == kLf || byte == kCr || byte == kEndOfFile;
}

// Applies the rule to input that arrives in pieces of any size. The bytes of each
// line go to `line.Piece(bytes, count)`, in as few pieces as the input allows, and
// its end to `line.End()`.
class LineSplitter {
 public:
  // Takes bytes from `bytes` and gives how many it took. It stops right after the CR
  // that ends a line, right where the next line begins once that ending is complete
  // (its LF taken), at a byte 26, or when the bytes run out.
  template <class Line>
  std::size_t Take(const char* bytes, std::size_t size, Line& line) {
    if (ending_open_) {
      return CompleteEnding(bytes, size);
    }
    // The line's bytes between two bytes it leaves out go over as one piece, LFs and
    // CRs of the line among them.
    std::size_t piece = 0;
    std::size_t at = 0;
    while (at < size) {
      const char* const ordinary_end =
          std::find_if(bytes + at, bytes + size, IsZeroCrLfOrEndOfFile);
      if (ordinary_end > bytes + at) {
        after_line_feeds_ = false;
        at = static_cast<std::size_t>(ordinary_end - bytes);
        continue;
      }
      const char byte = bytes[at];
      if (byte == kLf || (byte == kCr && after_line_feeds_)) {
        after_line_feeds_ = byte == kLf;
        ++at;
        continue;
      }
      TakeIntoLine(bytes + piece, at - piece, line);
      if (byte == kEndOfFile) {
        EndInput(line);
        return at;
      }
      ++at;
      if (byte == kCr) {
        EndLine(line);
        return at;
      }
      piece = at;  // past a byte 0
    }
    TakeIntoLine(bytes + piece, at - piece, line);
    return at;
  }

  // At a line start, takes the bytes 0 before the first visible byte; a byte 26 right
  // after them ends the input.
  std::size_t TakeZeros(const char* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size && bytes[at] == '\0') {
      ++at;
    }
    ended_ = ended_ || (at < size && bytes[at] == kEndOfFile);
    return at;
  }

  // The end of input (its physical end, or a byte 26): it ends the line in progress.
  template <class Line>
  void EndInput(Line& line) {
    if (line_begun_) {
      EndLine(line);
    }
    ended_ = true;
  }

  // Whether the input has ended; nothing more is taken then.
  bool Ended() const { return ended_; }
  // Whether the last line has ended and its ending is complete, and no byte of the
  // next line has been taken.
  bool AtLineStart() const { return !line_begun_ && !ending_open_; }
  // Whether the last line ended at a CR that an LF may still join.
  bool EndingOpen() const { return ending_open_; }

 private:
  // An LF right after a line's CR belongs to that ending; bytes 0 between them are
  // dropped; any other byte begins the next line.
  std::size_t CompleteEnding(const char* bytes, std::size_t size) {
    const std::size_t at = TakeZeros(bytes, size);
    if (at == size || ended_) {
      return at;
    }
    ending_open_ = false;
    return bytes[at] == kLf ? at + 1 : at;
  }

  template <class Line>
  void TakeIntoLine(const char* bytes, std::size_t count, Line& line) {
    if (count > 0) {
      line_begun_ = true;
      line.Piece(bytes, count);
    }
  }

  template <class Line>
  void EndLine(Line& line) {
    line_begun_ = false;
    after_line_feeds_ = false;
    ending_open_ = true;
    line.End();
  }

  bool line_begun_ = false;
  bool after_line_feeds_ = false;  // the line's last byte is an LF of its own
  bool ending_open_ = false;
  bool ended_ = false;
};

}  // namespace korva
