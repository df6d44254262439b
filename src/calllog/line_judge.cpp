#include "calllog/line_judge.h"

#include <cassert>

namespace korva {
namespace {

// Whether `needle` stands at one of the first `starts` places of the bytes that
// `byte_at` gives, compared one by one.
template <class ByteAt>
bool StandsAtOneOf(const Text& needle, std::size_t starts, ByteAt byte_at) {
  for (std::size_t start = 0; start < starts; ++start) {
    std::size_t matched = 0;
    while (matched < needle.size() && byte_at(start + matched) == needle[matched]) {
      ++matched;
    }
    if (matched == needle.size()) {
      return true;
    }
  }
  return false;
}

}  // namespace

NeedleWatch::NeedleWatch(const Text& needle) : needle_(needle) {
  assert(needle_.size() <= kLongestNeedle);
}

// Most pieces are a few bytes, which a plain loop searches faster than a call can.
bool NeedleWatch::HoldsNeedle(std::string_view piece) const {
  if (piece.size() >= kLongPiece) {
    return piece.find(needle_) != std::string_view::npos;
  }
  const std::size_t starts = piece.size() >= needle_.size() ? piece.size() - needle_.size() + 1 : 0;
  return StandsAtOneOf(needle_, starts, [&](std::size_t i) { return piece[i]; });
}

// Whether the needle begins in the kept tail of the line so far and ends in `piece`.
// Both are short, so the bytes are compared where they lie.
bool NeedleWatch::StraddlesIntoPiece(std::string_view piece) const {
  const std::size_t window = tail_size_ + std::min(piece.size(), needle_.size() - 1);
  const std::size_t starts =
      window >= needle_.size() ? std::min(tail_size_, window - needle_.size() + 1) : 0;
  return StandsAtOneOf(needle_, starts, [&](std::size_t i) {
    return i < tail_size_ ? tail_[i] : piece[i - tail_size_];
  });
}

// The last bytes of the line so far, one fewer than the needle has.
void NeedleWatch::KeepTail(std::string_view piece) {
  const std::size_t keep = needle_.size() - 1;
  const std::size_t from_piece = std::min(piece.size(), keep);
  const std::size_t from_tail = std::min(tail_size_, keep - from_piece);
  std::copy(tail_ + tail_size_ - from_tail, tail_ + tail_size_, tail_);
  std::copy(piece.end() - from_piece, piece.end(), tail_ + from_tail);
  tail_size_ = from_tail + from_piece;
}

}  // namespace korva
