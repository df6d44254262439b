#pragma once

#include "text/text.h"

namespace korva {

// The same characters as UTF-8, for showing code-page-437 text on a UTF-8 terminal.
// Bytes 0 to 127 pass unchanged, control bytes (CR, LF, ESC) included, so line ends
// and colour sequences keep working; each byte from 128 to 255 becomes the UTF-8
// form of its character (186 becomes the double vertical line U+2551). Stateless, so
// a text may be converted in pieces cut anywhere.
Text Cp437ToUtf8(const Text& bytes);

}  // namespace korva
