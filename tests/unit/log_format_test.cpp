/*
 * Pins down where a call log lies and how its lines are read: the path made from a directory, the
 * month-day key, and the hour held in bytes 7 and 8 of a line. A table fixes what
 * HourOfAnsweredLine gives, and a sweep over all byte pairs then holds HourOfLineStart to the same
 * answers. A change to the hour rules must therefore be made in both functions.
 */
#include "calllog/log_format.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

// The directory is joined as it stands: its spaces stay, and an empty one still gets the
// backslash.
TEST(CallLogPath, IsTheLogDirectoryAndTheLogsName) {
  EXPECT_EQ(CallLogPath("c:\\logs"), "c:\\logs\\gt.log");
  EXPECT_EQ(CallLogPath(" logs "), " logs \\gt.log");
  EXPECT_EQ(CallLogPath(""), "\\gt.log");
}

// A dropped zero leaves a space behind, so the key stays five bytes wide.
TEST(DayKey, DropsOnlyTheMonthsLeadingZero) {
  EXPECT_EQ(DayKey({3, 5}), " 3-05");
  EXPECT_EQ(DayKey({10, 1}), "10-01");
  EXPECT_EQ(DayKey({12, 25}), "12-25");
  EXPECT_EQ(DayKey({1, 10}), " 1-10");
}

// The field is read as a number and not as two digits, and 0 means no usable hour. Reading "7:"
// stops at the colon and gives 7; "&7" is octal 7, while "&8" has no octal digit and gives 0. A
// seven-byte line has a one-byte field, hence 7 for "1234567".
TEST(HourOfAnsweredLine, CountsOnlyWholeHoursOneToTwentyFour) {
  const struct {
    const char* line;
    int hour;
  } rows[] = {
      {"12-25 01:00 ANSWER", 1},
      {"12-25 24:00 ANSWER", 24},
      {"12-25  7:00 ANSWER", 7},
      {"12-25 7 :00 ANSWER", 7},
      {"12-25 +7:00 ANSWER", 7},
      {"12-25 7::0 ANSWER", 7},
      {"12-25 7.:0 ANSWER", 7},
      {"12-25 7E:0 ANSWER", 7},
      {"12-25 &7:0 ANSWER", 7},
      {"12-25 00:00 ANSWER", 0},
      {"12-25  0:00 ANSWER", 0},
      {"12-25 0::0 ANSWER", 0},
      {"12-25 25:00 ANSWER", 0},
      {"12-25 99:00 ANSWER", 0},
      {"12-25 -7:00 ANSWER", 0},
      {"12-25 .7:00 ANSWER", 0},
      {"12-25 &8:00 ANSWER", 0},
      {"12-25 &H:00 ANSWER", 0},
      {"12-25 :7:00 ANSWER", 0},
      {"12-25 ab:00 ANSWER", 0},
      {"ANSWER", 0},
      {"123456", 0},
      {"1234567", 7},
      {"12-25 1", 1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(HourOfAnsweredLine(row.line), row.hour) << '"' << row.line << '"';
  }
}

// The scan reads the hour from the bytes of columns 7 and 8 themselves: for every pair
// of bytes, and every line too short to hold both, it must give what the field's
// number gives.
TEST(HourOfLineStart, IsHourOfAnsweredLineForEveryHourField) {
  for (int first = 0; first < 256; ++first) {
    Text line = "12-25 ";
    line += static_cast<char>(first);
    ASSERT_EQ(HourOfLineStart(line.data(), line.size()), HourOfAnsweredLine(line)) << first;
    // The '?' only makes room for the second byte, which the loop overwrites.
    line += '?';
    for (int second = 0; second < 256; ++second) {
      line.back() = static_cast<char>(second);
      ASSERT_EQ(HourOfLineStart(line.data(), line.size()), HourOfAnsweredLine(line))
          << first << ", " << second;
    }
  }
  // The buffer does hold a 7 in column 7, so a scan that ignored the length would give 7 here.
  for (std::size_t length = 0; length < 7; ++length) {
    EXPECT_EQ(HourOfLineStart("12-25 7", length), 0) << length;
  }
}

}  // namespace
}  // namespace korva
