/*
 * Settles the kernel's sweep and the needles once, at construction, so that each Sweep is one call
 * through a pointer, with the lines' progress kept in the caller's tally.
 */
#include "calllog/byte_blocks.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "calllog/log_format.h"
#include "text/line_rule.h"

namespace korva {

BlockClassifier::BlockClassifier(BlockKernel kernel, const Text& key) : sweep_(SweepOf(kernel)) {
  // The copy below takes a fixed number of bytes whatever the key's size, so a shorter key would
  // be read past its end.
  assert(key.size() == sizeof needles_.key &&
         std::none_of(key.begin(), key.end(), IsZeroCrLfOrEndOfFile));
  std::memcpy(needles_.key, key.data(), sizeof needles_.key);
  std::memcpy(needles_.answer, kAnswered.data(), sizeof needles_.answer);
}

SweptBlocks BlockClassifier::Sweep(const char* bytes, std::size_t blocks, std::uint64_t position,
                                   LineTally& tally) const {
  return sweep_(bytes, blocks, position, needles_, tally);
}

}  // namespace korva
