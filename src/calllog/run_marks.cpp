/*
 * Answers questions about a run's lines from bit maps that hold one bit for each byte, going back
 * to the bytes only to see whether an LF follows a CR. Mark fills the maps and must come first;
 * the answers then hold for that run until the next Mark.
 */
#include "calllog/run_marks.h"

#include "text/line_rule.h"

namespace korva {

RunMarks::RunMarks(std::size_t most_bytes) {
  const std::size_t words = most_bytes / kBlockBytes + 1;
  words_of_marks_.reset(new std::uint64_t[3 * words + words / 64 + 1]);
  cr_ = words_of_marks_.get();
  key_ = cr_ + words;
  answer_ = key_ + words;
  keyed_blocks_ = answer_ + words;
}

std::size_t RunMarks::Mark(const BlockClassifier& classifier, const char* run, std::size_t size) {
  run_ = run;
  const MarkedBytes marked = classifier.MarkBytes(run, size, {cr_, answer_, key_, keyed_blocks_});
  words_ = marked.words;
  crs_ = marked.crs;
  return marked.plain_bytes;
}

std::size_t RunMarks::LineStart(std::size_t at) const {
  std::size_t word = at / kBlockBytes;
  // Keeps the bits below `at` only: a CR at `at` itself ends this line and does not start it.
  std::uint64_t bits = cr_[word] & (Bit(at % kBlockBytes) - 1);
  while (bits == 0) {
    if (word == 0) {
      return 0;
    }
    bits = cr_[--word];
  }
  const std::size_t after_cr = word * kBlockBytes + HighestBit(bits) + 1;
  return run_[after_cr] == kLf ? after_cr + 1 : after_cr;
}

std::size_t RunMarks::NextCr(std::size_t from) const {
  std::size_t word = from / kBlockBytes;
  std::uint64_t bits = cr_[word] & ~(Bit(from % kBlockBytes) - 1);
  while (bits == 0) {
    bits = cr_[++word];
  }
  return word * kBlockBytes + LowestBit(bits);
}

// All the CRs marked but the few from `limit` on: a line or so, whatever the run's length.
std::uint64_t RunMarks::CrsBefore(std::size_t limit) const {
  std::uint64_t after = 0;
  for (std::size_t word = limit / kBlockBytes; word < words_; ++word) {
    const std::uint64_t bits = cr_[word];
    // CRs below `limit` in its own word are masked off, so that they stay in the result.
    after += BitsSet(word == limit / kBlockBytes ? bits & ~(Bit(limit % kBlockBytes) - 1) : bits);
  }
  return crs_ - after;
}

std::size_t RunMarks::PositionOfCr(std::uint64_t n) const {
  std::size_t word = 0;
  // With 2 and 3 CRs in the first words, n = 4 passes the first and becomes 2; clearing one bit
  // then leaves the wanted CR lowest.
  while (BitsSet(cr_[word]) < n) {
    n -= BitsSet(cr_[word++]);
  }
  std::uint64_t bits = cr_[word];
  for (; n > 1; --n) {
    bits &= bits - 1;
  }
  return word * kBlockBytes + LowestBit(bits);
}

}  // namespace korva
