/*
 * Pins down the text helpers by literal inputs and results, with the edge cases next to the
 * ordinary ones. The tests share no state and can run in any order. Arguments that make no sense,
 * such as a negative count, are expected to end in a RunFailure and not in a guessed result. Bytes
 * above 127 are taken as code page 437 and have to pass through unchanged.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include "text/run_failure.h"

namespace korva {
namespace {

TEST(RepeatText, CopiesTheFirstByteOnly) {
  EXPECT_EQ(RepeatText("*-", 3), "***");
  EXPECT_EQ(RepeatText("x", 0), "");
  EXPECT_THROW(RepeatText("x", -1), RunFailure);
  // An empty text is refused even for a count of 0, whereas a count of 0 with a byte to copy gives
  // an empty text.
  EXPECT_THROW(RepeatText("", 0), RunFailure);
  EXPECT_THROW(RepeatText("", 5), RunFailure);
}

TEST(LeftPart, CutsOrKeepsTheWholeText) {
  EXPECT_EQ(LeftPart("GRAPH.TXT", 5), "GRAPH");
  EXPECT_EQ(LeftPart("AB", 5), "AB");
  EXPECT_EQ(LeftPart("AB", 0), "");
  EXPECT_THROW(LeftPart("AB", -1), RunFailure);
}

TEST(Contains, IsCaseSensitiveAndFalseForEmptyText) {
  EXPECT_TRUE(Contains("12-25 14:02 NO ANSWER", "ANSWER"));
  EXPECT_TRUE(Contains("ANSWERED", "ANSWER"));
  EXPECT_FALSE(Contains("answer", "ANSWER"));
  EXPECT_FALSE(Contains("ANSWE R", "ANSWER"));
  // std::string::find would find an empty text at position 0; Contains must answer false instead.
  EXPECT_FALSE(Contains("", ""));
}

TEST(UpperCased, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCased("Red 1-z\t"), "RED 1-Z\t");
  // The four signs are the neighbours of the letter ranges in ASCII: { follows z, ` precedes a, @
  // precedes A and [ follows Z. A range one too wide would change one of them.
  EXPECT_EQ(UpperCased("\x81\xA4{`@["), "\x81\xA4{`@[");  // accented letters of code page 437 stay
}

TEST(StrippedOfSpaces, RemovesSpacesOnly) {
  EXPECT_EQ(StrippedOfSpaces("  graph.txt "), "graph.txt");
  // The tab is no space, so it stays and also shields nothing behind it; only the last space goes.
  EXPECT_EQ(StrippedOfSpaces("\tgraph "), "\tgraph");
  EXPECT_EQ(StrippedOfSpaces("   "), "");
}

TEST(NumberText, IsDigitsOnly) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(7), "7");
  EXPECT_EQ(NumberText(32767), "32767");
}

// Only exact halves go to the even side: 1.5 and 2.5 both give 2, while 0.51 gives 1. Rounding
// halves away from zero would fail at 0.5, 2.5, 18.5 and 34.5.
TEST(NearestWhole, SendsHalvesToTheEvenNeighbour) {
  const struct {
    double value;
    std::int64_t whole;
  } rows[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},  {15.5, 16}, {18.5, 18}, {34.5, 34},
              {-0.5, 0}, {-1.5, -2}, {0.49, 0}, {0.51, 1},  {40.0, 40}, {-2.5, -2}};
  for (const auto& row : rows) {
    EXPECT_EQ(NearestWhole(row.value), row.whole) << row.value;
  }
}

TEST(AsWrittenLine, EndsInCrLf) {
  EXPECT_EQ(AsWrittenLine(""), "\r\n");
  EXPECT_EQ(AsWrittenLine("a\nb"), "a\nb\r\n");
}

// CR, LF and tab get their letter escapes; other bytes below 32, and 127, get \x with two
// lower-case digits. The text with a NUL needs its length of 3 spelled out, or it would end at the
// x.
TEST(VisibleText, WritesOutControlBytesAndKeepsTheRest) {
  const struct {
    std::string text;
    std::string visible;
  } rows[] = {
      {"", ""},
      {"graphs\\GRAPH.TXT", "graphs\\GRAPH.TXT"},
      {"a\rb\nc\td", "a\\rb\\nc\\td"},
      {std::string("x\0y", 3), "x\\x00y"},
      {"\x1B[0;31m", "\\x1b[0;31m"},
      {"\x1F\x7F ~", "\\x1f\\x7f ~"},
      {"caf\x82 \xDB\xFF", "caf\x82 \xDB\xFF"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(VisibleText(row.text), row.visible) << row.visible;
  }
}

// The limit is 160 bytes. At 80 + 40 + 40 the value stays whole; at 80 + 41 + 40 = 161 the first
// 80 and last 40 remain and the 41 between are counted. The three letters show which part was
// dropped.
TEST(ShownInReason, CutsALongValueBetweenItsStartAndItsEndAndSaysHowMuch) {
  const std::string start(80, 's');
  const std::string end(40, 'e');
  const struct {
    std::string value;
    std::string shown;
  } rows[] = {
      {"", ""},
      {"graphs/GRAPH.TXT", "graphs/GRAPH.TXT"},
      {std::string(160, 'x'), std::string(160, 'x')},
      {start + std::string(40, 'm') + end, start + std::string(40, 'm') + end},
      {start + std::string(41, 'm') + end, start + "[... 41 bytes cut ...]" + end},
      {start + std::string(99880, 'm') + end, start + "[... 99880 bytes cut ...]" + end},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ShownInReason(row.value), row.shown) << row.value.size();
  }
}

}  // namespace
}  // namespace korva
