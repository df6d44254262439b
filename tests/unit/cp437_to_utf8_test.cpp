/*
 * Checks the conversion of code page 437 bytes to UTF-8: chosen characters against their code
 * points, then the form of the result for each byte from 128 up, then that converting byte by byte
 * gives the same text as converting at once.
 */
#include "text/cp437_to_utf8.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(Cp437ToUtf8, KeepsTheLowerHalfAndMapsTheUpperHalf) {
  const struct {
    const char* what;
    Text cp437;
    Text utf8;
  } rows[] = {
      {"empty", "", ""},
      {"controls and ASCII", "\r\n\x1B[0;32m\t\x7F A~", "\r\n\x1B[0;32m\t\x7F A~"},
      {"byte 0 passes", Text("a\0b", 3), Text("a\0b", 3)},
      {"double frame", "\xC9\xCD\xCB\xBB\xBA\xC8\xCA\xBC",
       "\u2554\u2550\u2566\u2557\u2551\u255A\u2569\u255D"},
      {"full block", "\xDB", "\u2588"},
      {"shades", "\xB0\xB1\xB2", "\u2591\u2592\u2593"},
      {"two-byte forms", "\x80\x81\xE1\xE6\xFF", "\u00C7\u00FC\u00DF\u00B5\u00A0"},
      {"peseta and reversed not", "\x9E\xA9", "\u20A7\u2310"},
      {"greek and maths", "\xE0\xE3\xEC\xFB\xFD", "\u03B1\u03C0\u221E\u221A\u00B2"},
      {"square", "\xFE", "\u25A0"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Cp437ToUtf8(row.cp437), row.utf8) << row.what;
  }
}

TEST(Cp437ToUtf8, GivesOneWellFormedCharacterPerUpperByte) {
  // An int, because an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int value = 128; value < 256; ++value) {
    const Text utf8 = Cp437ToUtf8(Text(1, static_cast<char>(value)));
    const auto lead = static_cast<unsigned char>(utf8[0]);
    // A lead byte from E0 up opens three bytes, a lower one two: DB gives E2 96 88, while 80 gives
    // C3 87.
    const std::size_t length = lead >= 0xE0 ? 3 : 2;
    ASSERT_EQ(utf8.size(), length) << value;
    EXPECT_GE(lead, 0xC2) << value;  // no overlong two-byte form
    for (std::size_t i = 1; i < length; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(utf8[i]) & 0xC0, 0x80) << value;
    }
  }
}

// Holds only while no byte's result depends on its neighbours.
TEST(Cp437ToUtf8, ConvertsPiecesLikeTheWhole) {
  const Text graph_row = "\xBA 1 A.M. \xBA\xDB\xDB\r\n";
  Text pieces;
  for (const char byte : graph_row) {
    pieces += Cp437ToUtf8(Text(1, byte));
  }
  EXPECT_EQ(pieces, Cp437ToUtf8(graph_row));
}

}  // namespace
}  // namespace korva
