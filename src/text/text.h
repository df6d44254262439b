#pragma once

// The text operations every subsystem shares. A text is a run of single bytes in
// code page 437: nothing here decodes or converts characters.

#include <cstdint>
#include <string>

namespace korva {

using Text = std::string;

// n copies of the first byte of `glyph`. Fails for a negative n, and for an empty
// glyph whatever n is (even 0).
Text RepeatText(const Text& glyph, std::int64_t n);

// The first n bytes of `text`, or all of it when it is shorter. Fails for a negative n.
Text LeftPart(const Text& text, std::int64_t n);

// Whether `key` occurs in `text` as an unbroken run of the same bytes; case counts.
// An empty text contains no key.
bool Contains(const Text& text, const Text& key);

// Only a-z become A-Z; every other byte, those above 127 included, stays.
Text UpperCased(Text text);

// Leading and trailing spaces removed; tabs and every other byte stay.
Text StrippedOfSpaces(const Text& text);

// Decimal digits only: no sign, space or leading zero.
Text NumberText(std::uint64_t number);

// The nearest whole number; a value exactly halfway goes to the even neighbour.
std::int64_t NearestWhole(double value);

// A written line: its bytes, then CR LF.
Text AsWrittenLine(const Text& line);

// `value` as a reason names it: whole where it is at most `most` bytes, else its start
// and its end with what was cut between them said ("[... 99880 bytes cut ...]"), so
// that a name of any length leaves the reason one readable line that still shows
// where the name begins and how it ends.
Text ShownInReason(const Text& value, std::size_t most = 160);

// The text with every byte below 32 and byte 127 written out ("\r", "\n", "\t",
// else "\x" and two hex digits), so that a name from a file shows on one line and
// can be told apart from its neighbours. Bytes above 127 stay.
Text VisibleText(const Text& text);

}  // namespace korva
