#pragma once

// The block marks of one run of bytes that begins at a line start, and what they tell
// of its lines. Only the run's plain bytes (byte_blocks.h) are asked about, where
// every CR ends a line and an LF right after it belongs to that ending.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "calllog/byte_blocks.h"

namespace korva {

class RunMarks {
 public:
  // Room for the marks of a run of up to `most_bytes` bytes. Nothing is cleared: a
  // small log should not pay for the pages of a large one, and every mark is written
  // before it is read.
  explicit RunMarks(std::size_t most_bytes);

  // Marks the run of `size` bytes at `run` as `classifier` does; gives how many of its
  // first bytes are plain.
  std::size_t Mark(const BlockClassifier& classifier, const char* run, std::size_t size);

  // The first byte of the line that holds `at`: after the CR (and its LF) before it.
  std::size_t LineStart(std::size_t at) const;

  // Where the first CR at or after `from` stands; only asked when there is one.
  std::size_t NextCr(std::size_t from) const;

  // The CRs marked before `limit`.
  std::uint64_t CrsBefore(std::size_t limit) const;

  // Where the n-th CR of the run stands (n from 1); only asked for one that exists.
  std::size_t PositionOfCr(std::uint64_t n) const;

  // Calls `visit(at)` for each key mark in order, while it gives true.
  template <class Visit>
  void VisitKeyMarks(Visit visit) const;

  // Whether `confirmed(at)` holds for an answer mark at some `at` in [start, end).
  template <class Confirm>
  bool AnyAnswerMark(std::size_t start, std::size_t end, Confirm confirmed) const;

 private:
  // One allocation holds the four arrays.
  std::unique_ptr<std::uint64_t[]> words_of_marks_;
  std::uint64_t* cr_;
  std::uint64_t* key_;
  std::uint64_t* answer_;
  std::uint64_t* keyed_blocks_;
  const char* run_ = nullptr;
  std::size_t words_ = 0;
  std::uint64_t crs_ = 0;
};

template <class Visit>
void RunMarks::VisitKeyMarks(Visit visit) const {
  for (std::size_t summary = 0; summary * 64 < words_; ++summary) {
    for (std::uint64_t blocks = keyed_blocks_[summary]; blocks != 0; blocks &= blocks - 1) {
      const std::size_t word = summary * 64 + LowestBit(blocks);
      for (std::uint64_t bits = key_[word]; bits != 0; bits &= bits - 1) {
        if (!visit(word * kBlockBytes + LowestBit(bits))) {
          return;
        }
      }
    }
  }
}

template <class Confirm>
bool RunMarks::AnyAnswerMark(std::size_t start, std::size_t end, Confirm confirmed) const {
  for (std::size_t word = start / kBlockBytes; word * kBlockBytes < end; ++word) {
    std::uint64_t bits = answer_[word];
    if (word == start / kBlockBytes) {
      bits &= ~(Bit(start % kBlockBytes) - 1);
    }
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t at = word * kBlockBytes + LowestBit(bits);
      if (at >= end) {
        return false;
      }
      if (confirmed(at)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace korva
