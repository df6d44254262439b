// NumericValue over any text. Where the text is a plain decimal number of a few
// digits (blanks anywhere), it must agree with the C library's reading of the same
// digits; a text with no digit and no "&" gives 0; and the hour of an answered line is
// always one of 0 to 24, taken from the value of its hour field.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "calllog/log_format.h"
#include "calllog/numeric_value.h"
#include "fuzz/fuzz_support.h"

namespace {

bool IsDigit(char byte) {
  return '0' <= byte && byte <= '9';
}

bool IsBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// The decimal number the text starts with, blanks taken out, in the C library's
// notation ("D" exponents as "E", an exponent without digits as 0); empty when the
// text is of the "&" form, or its number has too many digits to be read exactly.
std::string PlainDecimal(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string::npos || text[start] == '&') {
    return "";
  }
  std::string compact;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (!IsBlank(text[i])) {
      compact += text[i];
    }
  }
  std::size_t at = 0;
  std::string number;
  if (at < compact.size() && (compact[at] == '+' || compact[at] == '-')) {
    number += compact[at++];
  }
  std::size_t digits = 0;
  for (; at < compact.size() && IsDigit(compact[at]); ++at, ++digits) {
    number += compact[at];
  }
  if (at < compact.size() && compact[at] == '.') {
    number += compact[at++];
    for (; at < compact.size() && IsDigit(compact[at]); ++at, ++digits) {
      number += compact[at];
    }
  }
  if (digits == 0 || digits > 15) {
    return "";
  }
  if (at < compact.size() && std::string("EeDd").find(compact[at]) != std::string::npos) {
    ++at;
    std::string exponent = "E";
    if (at < compact.size() && (compact[at] == '+' || compact[at] == '-')) {
      exponent += compact[at++];
    }
    std::size_t exponent_digits = 0;
    for (; at < compact.size() && IsDigit(compact[at]); ++at, ++exponent_digits) {
      exponent += compact[at];
    }
    if (exponent_digits > 2) {
      return "";  // far exponents: over- and underflow are read differently, not wrongly
    }
    number += exponent_digits == 0 ? "E0" : exponent;
  }
  return number;
}

bool Near(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-12 * std::fmax(std::fabs(a), std::fabs(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double value = korva::NumericValue(text);
  KORVA_FUZZ_CHECK(korva::NumericValue(text) == value || std::isnan(value));

  const std::string plain = PlainDecimal(text);
  if (!plain.empty()) {
    KORVA_FUZZ_CHECK(Near(value, std::strtod(plain.c_str(), nullptr)));
  }
  bool digit_or_ampersand = false;
  for (const char byte : text) {
    digit_or_ampersand = digit_or_ampersand || IsDigit(byte) || byte == '&';
  }
  if (!digit_or_ampersand) {
    KORVA_FUZZ_CHECK(value == 0);
  }

  const std::string line = "12-25 " + text.substr(0, 5) + " ANSWER";
  const int hour = korva::HourOfAnsweredLine(line);
  const double field = korva::NumericValue(text.substr(0, 2));
  const bool whole_hour = field >= 1 && field <= 24 && field == std::floor(field);
  KORVA_FUZZ_CHECK(hour == (whole_hour ? static_cast<int>(field) : 0));
  return 0;
}
