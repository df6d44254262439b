// The line reader over any bytes, in reads of any size, must give exactly the lines of
// the plain byte-by-byte reading, read the way each pass of the scan reads them: until
// the end-of-input test reports the end, or a counted number of lines with no test.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "settings/line_reader.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace {

using korva::LineReader;
using korva::RunFailure;
using korva::testing::MemorySource;

bool FailsToRead(LineReader& reader) {
  try {
    reader.ReadTextLine();
  } catch (const RunFailure&) {
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva::fuzz::Choices choices(data, size);
  const std::size_t chunk = choices.ReadSize();
  const bool ask_twice = choices.Byte() % 2 == 0;
  const std::string bytes(choices.Rest());
  const std::vector<std::string> expected = korva::fuzz::ReferenceLines(bytes);

  // As pass 1 reads: test for the end, then read.
  MemorySource tested_source(bytes, chunk);
  LineReader tested(tested_source);
  std::size_t line = 0;
  while (!tested.AtEnd()) {
    KORVA_FUZZ_CHECK(!ask_twice || !tested.AtEnd());
    KORVA_FUZZ_CHECK(line < expected.size());
    KORVA_FUZZ_CHECK(tested.ReadTextLine() == expected[line]);
    ++line;
  }
  KORVA_FUZZ_CHECK(line == expected.size());
  KORVA_FUZZ_CHECK(FailsToRead(tested));
  KORVA_FUZZ_CHECK(tested.AtEnd());
  KORVA_FUZZ_CHECK(FailsToRead(tested));

  // As passes 2 and 3 read: exactly the counted lines, then one more fails.
  MemorySource counted_source(bytes, chunk);
  LineReader counted(counted_source);
  for (const std::string& expected_line : expected) {
    KORVA_FUZZ_CHECK(counted.ReadTextLine() == expected_line);
  }
  KORVA_FUZZ_CHECK(FailsToRead(counted));
  return 0;
}
