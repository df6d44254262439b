#pragma once

#include "text/text.h"

namespace korva {

// The number a text starts with, read the way the board's old tools read numbers:
// - leading spaces, tabs and line feeds are skipped;
// - "&H" or "&h" starts a hexadecimal whole number, "&O", "&o" or "&" alone an octal
//   one: an optional sign and digits of that base, no blanks allowed;
// - otherwise a decimal number, with blanks (space, tab, LF, CR) ignored wherever they
//   stand: optional sign, digits, one optional decimal point and digits, and an
//   optional exponent (E or D in either case, optional sign, digits; none means 0).
// Reading stops at the first byte that cannot continue the number. No digit gives 0.
double NumericValue(const Text& text);

}  // namespace korva
