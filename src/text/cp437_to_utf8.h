#pragma once

#include "text/text.h"

namespace korva {

// The same characters as UTF-8, for showing code-page-437 text on a UTF-8 terminal.
// Bytes 0 to 127 pass unchanged, control bytes (CR, LF, ESC) included, so line ends
// and colour sequences keep working; each byte from 128 to 255 becomes the UTF-8
// form of its character (186 becomes the double vertical line U+2551). Stateless, so
// a text may be converted in pieces cut anywhere.
Text Cp437ToUtf8(const Text& bytes);

// The characters a code-page-437 screen draws for the bytes, as UTF-8, for a page that
// shows them as text: as Cp437ToUtf8, but bytes 1 to 31 and 127 become the glyphs the
// screen draws for them (1 the smiling face U+263A, 27 the left arrow U+2190, 127 the
// house U+2302) and byte 0 a space, so that no byte becomes a control character.
Text Cp437GlyphsToUtf8(const Text& bytes);

}  // namespace korva
