/*
 * Checks the escape sequences that colour names turn into: the colour each slot falls back to when
 * its name is empty, and the lookup of one name, where a name it does not know gives the ending
 * the caller passed.
 */
#include "settings/colour_slots.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

#define ESC "\x1B"

TEST(BuildColourSlots, EmptyNamesGiveEachSlotsFallBack) {
  const ColourSlots slots = BuildColourSlots(ControlSettings{});
  EXPECT_EQ(slots.title_colour, ESC "[0;31m");
  EXPECT_EQ(slots.name_colour, ESC "[0;36m");
  EXPECT_EQ(slots.frame_colour, ESC "[0;34m");
  EXPECT_EQ(slots.label_colour, ESC "[0;35m");
  EXPECT_EQ(slots.bar_colour, ESC "[0;32m");
  EXPECT_EQ(slots.scale_colour, ESC "[0;36m");
}

TEST(ColourSlotFor, MatchesOnlyExactUpperCaseNames) {
  const struct {
    const char* name;
    const char* slot;
  } rows[] = {
      {"BLACK", ESC "[0;30m"},    {"RED", ESC "[0;31m"},   {"GREEN", ESC "[0;32m"},
      {"YELLOW", ESC "[0;1;33m"}, {"BLUE", ESC "[0;34m"},  {"MAGENTA", ESC "[0;35m"},
      {"CYAN", ESC "[0;36m"},     {"WHITE", ESC "[0;37m"}, {"green", ESC "[0;99m"},
      {" RED", ESC "[0;99m"},     {"RED ", ESC "[0;99m"},  {"LIGHTBLUE", ESC "[0;99m"},
      {"GREY", ESC "[0;99m"},     {"", ESC "[0;99m"},      {"YELLO", ESC "[0;99m"},
  };
  // No known name has 99 in its sequence, so a miss cannot pass for a match.
  for (const auto& row : rows) {
    EXPECT_EQ(ColourSlotFor(row.name, "99m"), row.slot) << '"' << row.name << '"';
  }
  // ESC, "[0;" and "1;33m" make 1 + 3 + 5 = 9 bytes; GREEN, without the "1;", makes 7.
  EXPECT_EQ(ColourSlotFor("YELLOW", "99m").size(), 9u);
  EXPECT_EQ(ColourSlotFor("GREEN", "99m").size(), 7u);
}

}  // namespace
}  // namespace korva
