#pragma once

// What every fuzz target shares: a check that stops the program on a broken promise,
// a reader that turns the fuzzer's bytes into choices, and the line rule read in the
// plainest way, to judge the real reader against.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace korva::fuzz {

// libFuzzer and the corpus replayer both take an abort as a finding.
[[noreturn]] inline void Broken(const char* promise, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, promise);
  std::abort();
}

#define KORVA_FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::korva::fuzz::Broken(#condition, __FILE__, __LINE__))

// Takes choices from the front of the input; an exhausted input gives zeros, so every
// input is a valid one.
class Choices {
 public:
  // The bytes are read where they lie, so they must outlive the choices.
  Choices(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }

  std::uint16_t TwoBytes() {
    const std::uint16_t high = Byte();
    return static_cast<std::uint16_t>(high << 8 | Byte());
  }

  // Up to `most` bytes, as many as the next choice says.
  std::string Bytes(std::size_t most) {
    const std::size_t wanted = Byte() % (most + 1);
    const std::string_view taken = bytes_.substr(position_, wanted);
    position_ += taken.size();
    return std::string(taken);
  }

  // How many bytes a file source gives per read: mostly a few, so that lines cross
  // every refill, sometimes all it has, so that readers meet long runs at once.
  std::size_t ReadSize() {
    const std::uint8_t pick = Byte();
    return pick < 192 ? 1 + pick % 70 : std::size_t{1} << 20;
  }

  // Everything not taken yet.
  std::string_view Rest() {
    const std::string_view rest = bytes_.substr(position_);
    position_ = bytes_.size();
    return rest;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// The line rule, read byte by byte over the whole input at once: cut the input at its
// first byte 26, take out every byte 0, then split. A CR ends a line and takes an LF
// right after it along; a CR right after an LF of the same line stays in the line.
inline std::vector<std::string> ReferenceLines(std::string_view bytes) {
  const std::string_view before_end = bytes.substr(0, bytes.find('\x1A'));
  std::string input(before_end.size(), '\0');
  input.erase(std::remove_copy(before_end.begin(), before_end.end(), input.begin(), '\0'),
              input.end());
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < input.size()) {
    // The line is every byte from its start up to the CR that ends it.
    const std::size_t start = at;
    std::size_t end = input.size();
    bool after_line_feed = false;
    while (at < input.size()) {
      const char byte = input[at++];
      if (byte == '\r' && !after_line_feed) {
        end = at - 1;
        if (at < input.size() && input[at] == '\n') {
          ++at;
        }
        break;
      }
      after_line_feed = byte == '\n';
    }
    lines.push_back(input.substr(start, end - start));
  }
  return lines;
}

}  // namespace korva::fuzz
