// The widths a POSIX host must give korva, 32-bit hosts included: file sizes and
// offsets past 2 GiB (a call log is never trimmed), inode numbers of 64 bits (the
// letter-case lookup reads directories whose entries carry them) and a time_t that
// goes past 2038.

#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

static_assert(sizeof(off_t) >= 8, "file offsets of 64 bits");
static_assert(sizeof(ino_t) >= 8, "inode numbers of 64 bits");
static_assert(sizeof(std::time_t) >= 8, "a time_t past 2038");

TEST(HostTypesTest, TheCalendarGoesPast2038) {
  const std::time_t leap_day_noon = static_cast<std::time_t>(INT64_C(2214129600));
  std::tm day{};
  ASSERT_NE(gmtime_r(&leap_day_noon, &day), nullptr);
  EXPECT_EQ(day.tm_year + 1900, 2040);
  EXPECT_EQ(day.tm_mon + 1, 2);
  EXPECT_EQ(day.tm_mday, 29);
}

}  // namespace
