/*
 * Makes, cuts and escapes byte strings for the rest of the program. The functions share no state
 * and take no order of calls; each hands back a new value and leaves the caller's text as it was.
 * RepeatText and LeftPart refuse a bad argument by throwing RunFailure, while ShownInReason and
 * VisibleText shape long or unprintable names for such reasons.
 */
#include "text/text.h"

#include <cmath>

#include "text/run_failure.h"

namespace korva {

Text RepeatText(const Text& glyph, std::int64_t n) {
  // Both checks precede the return: front() of an empty text is undefined, and a negative n cast
  // to size_t would ask for an enormous text.
  if (glyph.empty()) {
    throw RunFailure("repeat of an empty text");
  }
  if (n < 0) {
    throw RunFailure("repeat with a negative count");
  }
  return Text(static_cast<std::size_t>(n), glyph.front());
}

Text LeftPart(const Text& text, std::int64_t n) {
  if (n < 0) {
    throw RunFailure("left part with a negative count");
  }
  return text.substr(0, static_cast<std::size_t>(n));
}

bool Contains(const Text& text, const Text& key) {
  return !text.empty() && text.find(key) != Text::npos;
}

Text UpperCased(Text text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return text;
}

Text StrippedOfSpaces(const Text& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == Text::npos) {
    return Text();
  }
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

Text NumberText(std::uint64_t number) {
  return std::to_string(number);
}

std::int64_t NearestWhole(double value) {
  // std::nearbyint follows the rounding mode, which is round-half-even by default
  // and is never changed in this program.
  return static_cast<std::int64_t>(std::nearbyint(value));
}

Text AsWrittenLine(const Text& line) {
  return line + "\r\n";
}

Text ShownInReason(const Text& value, std::size_t most) {
  if (value.size() <= most) {
    return value;
  }
  // For 1000 bytes and a `most` of 160, head is 80, tail 40 and cut 880. Head and tail together
  // stay within `most`, so cut cannot wrap below zero.
  const std::size_t head = most / 2;
  const std::size_t tail = most / 4;
  const std::size_t cut = value.size() - head - tail;
  return value.substr(0, head) + "[... " + NumberText(cut) + " bytes cut ...]" +
         value.substr(value.size() - tail);
}

Text VisibleText(const Text& text) {
  static const char kHexDigits[] = "0123456789abcdef";
  Text visible;
  for (const char byte : text) {
    // Where char is signed, bytes above 127 are negative and would miss the test below.
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 32 && value != 127) {
      visible += byte;
    } else if (byte == '\r') {
      visible += "\\r";
    } else if (byte == '\n') {
      visible += "\\n";
    } else if (byte == '\t') {
      visible += "\\t";
    } else {
      visible += Text("\\x") + kHexDigits[value >> 4] + kHexDigits[value & 15];
    }
  }
  return visible;
}

}  // namespace korva
