/*
 * Checks through one table how NumericValue reads the number at the start of a text, with 0 when
 * there is none.
 */
#include "calllog/numeric_value.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

// Blanks within a decimal are skipped, so "1 4" is 14, but "& 7" gives 0. An exponent without
// digits is ignored: "1e+" is 1.
TEST(NumericValue, ReadsDecimalAndBasedNumbers) {
  const struct {
    const char* text;
    double value;
  } rows[] = {
      {"07", 7},      {" 7", 7},         {"7 ", 7},     {"+7", 7},
      {"7:", 7},      {"7.", 7},         {"7E", 7},     {"&7", 7},
      {"00", 0},      {"-7", -7},        {".7", 0.7},   {"&8", 0},
      {"&H", 0},      {":7", 0},         {"ab", 0},     {"", 0},
      {"1 4", 14},    {"\t\n 1\r2", 12}, {"&HfF", 255}, {"&o17", 15},
      {"&-7", -7},    {"& 7", 0},        {"1.5e1", 15}, {"2D2", 200},
      {"25e-1", 2.5}, {"1e+", 1},        {"- 3", -3},   {"1.2.3", 1.2},
      {"\r&7", 0},    {"E5", 0},         {"&h1G", 1},   {"12345678", 12345678},
  };
  for (const auto& row : rows) {
    EXPECT_DOUBLE_EQ(NumericValue(row.text), row.value) << '"' << row.text << '"';
  }
}

}  // namespace
}  // namespace korva
