#include "calllog/numeric_value.h"

#include <cmath>

namespace korva {
namespace {

constexpr int kNoDigit = -1;

int DigitValue(char byte, int base) {
  int value = kNoDigit;
  if (byte >= '0' && byte <= '9') {
    value = byte - '0';
  } else if (byte >= 'A' && byte <= 'F') {
    value = byte - 'A' + 10;
  } else if (byte >= 'a' && byte <= 'f') {
    value = byte - 'a' + 10;
  }
  return value < base ? value : kNoDigit;
}

// Reads the text byte by byte, optionally passing over blanks before every byte.
class Cursor {
 public:
  Cursor(const Text& text, bool skip_blanks) : text_(text), skip_blanks_(skip_blanks) {}

  // The next byte that counts, or '\0' at the end (a byte 0 never continues a number).
  char Peek() {
    while (skip_blanks_ && position_ < text_.size() && IsBlank(text_[position_])) {
      ++position_;
    }
    return position_ < text_.size() ? text_[position_] : '\0';
  }
  void Skip() { ++position_; }

  // Takes the byte here when it is `wanted`.
  bool Take(char wanted) { return TakeEither(wanted, wanted); }

  // Takes the byte here when it is `a` or `b` (a letter in either case).
  bool TakeEither(char a, char b) {
    const char byte = Peek();
    if (byte != '\0' && (byte == a || byte == b)) {
      Skip();
      return true;
    }
    return false;
  }

  // +1 or -1, taking a sign when one stands here.
  double TakeSign() {
    if (Take('-')) {
      return -1.0;
    }
    Take('+');
    return 1.0;
  }

 private:
  static bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
  }

  const Text& text_;
  bool skip_blanks_;
  std::size_t position_ = 0;
};

double WholeNumberInBase(Cursor& cursor, int base) {
  const double sign = cursor.TakeSign();
  double value = 0.0;
  for (int digit = DigitValue(cursor.Peek(), base); digit != kNoDigit;
       digit = DigitValue(cursor.Peek(), base)) {
    value = value * base + digit;
    cursor.Skip();
  }
  return sign * value;
}

double DecimalNumber(Cursor& cursor) {
  const double sign = cursor.TakeSign();
  double mantissa = 0.0;
  double scale = 0.0;  // the power of ten the digits are taken to
  for (int digit = DigitValue(cursor.Peek(), 10); digit != kNoDigit;
       digit = DigitValue(cursor.Peek(), 10)) {
    mantissa = mantissa * 10 + digit;
    cursor.Skip();
  }
  if (cursor.Take('.')) {
    for (int digit = DigitValue(cursor.Peek(), 10); digit != kNoDigit;
         digit = DigitValue(cursor.Peek(), 10)) {
      mantissa = mantissa * 10 + digit;
      scale -= 1.0;
      cursor.Skip();
    }
  }
  if (cursor.TakeEither('E', 'e') || cursor.TakeEither('D', 'd')) {
    const double exponent_sign = cursor.TakeSign();
    double exponent = 0.0;
    for (int digit = DigitValue(cursor.Peek(), 10); digit != kNoDigit;
         digit = DigitValue(cursor.Peek(), 10)) {
      exponent = exponent * 10 + digit;
      cursor.Skip();
    }
    scale += exponent_sign * exponent;
  }
  if (mantissa == 0.0) {
    return sign * 0.0;
  }
  return sign * mantissa * std::pow(10.0, scale);
}

}  // namespace

double NumericValue(const Text& text) {
  std::size_t start = text.find_first_not_of(" \t\n");
  if (start == Text::npos) {
    return 0.0;
  }
  const Text rest = text.substr(start);
  if (rest.front() == '&') {
    Cursor cursor(rest, false);
    cursor.Skip();
    int base = 8;
    if (cursor.TakeEither('H', 'h')) {
      base = 16;
    } else {
      cursor.TakeEither('O', 'o');
    }
    return WholeNumberInBase(cursor, base);
  }
  Cursor cursor(rest, true);
  return DecimalNumber(cursor);
}

}  // namespace korva
