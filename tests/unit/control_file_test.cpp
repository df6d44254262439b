// The control file's lines and the settings they give.

#include "settings/control_file.h"

#include <gtest/gtest.h>

#include "support/memory_files.h"
#include "text/run_failure.h"
#include "text/text.h"

namespace korva {
namespace {

// Turns the outcome into text, so that one table can hold failures and success alike. The settings
// read are dropped, and an exception of another type passes through and fails the test.
std::string ReasonOfControlFile(const std::string& bytes) {
  testing::MemorySource file(bytes);
  try {
    ReadControlSettings(file);
  } catch (const RunFailure& failure) {
    return failure.what();
  }
  return "no failure";
}

TEST(ReadControlSettings, SaysWhereAShortFileEnds) {
  std::string twelve_lines;
  for (int line = 1; line <= 12; ++line) {
    twelve_lines += "line\r\n";
  }
  const struct {
    std::string bytes;
    std::string reason;
  } rows[] = {
      {"", "the control file KORVA.CTL is empty"},
      {std::string("\0\0\x1A more", 7), "the control file KORVA.CTL is empty"},
      {"one\r\n", "the control file KORVA.CTL ends after line 1 of 13"},
      {twelve_lines, "the control file KORVA.CTL ends after line 12 of 13"},
      {twelve_lines + "\x1A" + "line 13\r\n",
       "the control file KORVA.CTL ends after line 12 of 13"},
      {"one\ntwo\nthree\n",
       "the control file KORVA.CTL ends after line 1 of 13; its lines end in LF alone, and korva "
       "needs CR LF: convert them (unix2dos KORVA.CTL, or sed -i 's/\\r*$/\\r/' KORVA.CTL)"},
      {"one\r\ntwo\nthree\r\n",
       "the control file KORVA.CTL ends after line 2 of 13; its lines end in LF alone, and korva "
       "needs CR LF: convert them (unix2dos KORVA.CTL, or sed -i 's/\\r*$/\\r/' KORVA.CTL)"},
      {twelve_lines + "line 13", "no failure"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ReasonOfControlFile(row.bytes), row.reason) << VisibleText(row.bytes);
  }
}

// Every line has its own number, a space at each end and lower-case letters, so a field filled
// from the wrong line, a trimmed space or a wrong change of case shows up.
TEST(SettingsFromLines, NormalisesEachLineAsItsRowSays) {
  ControlLines lines;
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    lines[index] = " line " + std::to_string(index + 1) + " red ";
  }
  const ControlSettings settings = SettingsFromLines(lines);
  EXPECT_EQ(settings.graph_file_name, " line 1 red ");
  EXPECT_EQ(settings.graph_directory, " line 2 red ");
  EXPECT_EQ(settings.log_directory, " line 3 red ");
  EXPECT_EQ(settings.board_name, " line 4 red ");
  EXPECT_EQ(settings.colour_option, " line 6 red ");
  EXPECT_EQ(settings.bar_glyph, " ");
  EXPECT_EQ(settings.title_colour_name, " LINE 8 RED ");
  EXPECT_EQ(settings.scale_colour_name, " LINE 13 RED ");
  lines[6] = "";
  // The literal is split because the "e" would otherwise be read as another digit of the hex
  // escape. Upper-casing must change the letters and leave byte 0x82 alone.
  lines[7] =
      "gr\x82"
      "en";
  EXPECT_EQ(SettingsFromLines(lines).bar_glyph, "");
  EXPECT_EQ(SettingsFromLines(lines).title_colour_name,
            "GR\x82"
            "EN");
}

TEST(ControlFileLayout, GivesEveryColourLineADefaultAndNoOtherLine) {
  for (std::size_t index = 0; index < kControlLineCount; ++index) {
    const ControlLine& line = kControlFileLayout[index];
    const bool colour_line = line.normalisation == Normalisation::kUpperCased;
    // Comparing two truth values checks both directions: a colour line without a default fails,
    // and so does a default on any other line. The next check ties a missing field to kDropped in
    // the same way.
    EXPECT_EQ(line.default_colour != nullptr, colour_line) << "line " << index + 1;
    EXPECT_EQ(line.field == nullptr, line.normalisation == Normalisation::kDropped);
  }
}

}  // namespace
}  // namespace korva
