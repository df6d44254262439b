// The options are described once, in the table the usage text is drawn from; the README
// and the manual page, written by hand, must name every one of them.

#include "driver/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/usage.h"

namespace korva {
namespace {

std::string SourceFile(const std::string& relative) {
  std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in.good()) << relative;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How a manual page spells a text: each hyphen as the minus sign "\-".
std::string AsInAManualPage(const std::string& text) {
  std::string spelled;
  for (const char byte : text) {
    spelled += byte == '-' ? std::string("\\-") : std::string(1, byte);
  }
  return spelled;
}

TEST(Options, TheReadmeAndTheManualPageNameEachOption) {
  const std::string readme = SourceFile("README.md");
  const std::string manual = SourceFile("docs/korva.1");
  for (const OptionDescription& option : Options()) {
    for (const std::string& name : option.names) {
      SCOPED_TRACE(name);
      EXPECT_NE(readme.find("`" + name), std::string::npos) << "the README names it in code";
      EXPECT_NE(manual.find(AsInAManualPage(name)), std::string::npos);
    }
    if (!option.value.empty()) {
      EXPECT_NE(readme.find(option.names[0] + " " + option.value), std::string::npos);
      EXPECT_NE(manual.find(AsInAManualPage(option.value)), std::string::npos);
    }
  }
}

TEST(Options, TheUsageTextListsEachOptionWithItsDescription) {
  const std::vector<std::string> usage = UsageLines();
  for (const OptionDescription& option : Options()) {
    const std::string label = "  " + OptionLabel(option);
    const auto line = std::find_if(usage.begin(), usage.end(), [&label](const std::string& line) {
      return line.compare(0, label.size(), label) == 0;
    });
    ASSERT_NE(line, usage.end()) << label;
    EXPECT_EQ(line->substr(16), option.lines[0]);
  }
}

}  // namespace
}  // namespace korva
