// The reasons the error trap gives, and the byte rules that keep them one line.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "calllog/call_log_scan.h"
#include "driver/error_trap.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "support/memory_files.h"
#include "text/run_failure.h"
#include "text/text.h"

namespace korva {
namespace {

// Carriage return, line feed and tab get their short escapes, other control bytes a \x with two
// lower-case hex digits. 0x7F counts as control, while the bytes above it in these rows stay as
// they are.
TEST(VisibleText, WritesOutControlBytesAndKeepsTheRest) {
  // The fields are std::string so that a row can hold a zero byte; the length 3 keeps "x\0y"
  // whole.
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

// A RunFailure's text is the whole reason, while the text of bad_alloc is left out. length_error
// and out_of_range both derive from std::logic_error, so a check for that base must not come
// before the one for length_error.
TEST(ReasonFor, NamesEveryStandardException) {
  EXPECT_EQ(ReasonFor(RunFailure("the bar character (line 7 of KORVA.CTL) is empty")),
            "the bar character (line 7 of KORVA.CTL) is empty");
  EXPECT_EQ(ReasonFor(std::bad_alloc()), "out of memory");
  EXPECT_EQ(ReasonFor(std::length_error("basic_string::_M_create")),
            "a text longer than this host can hold (basic_string::_M_create)");
  EXPECT_EQ(ReasonFor(std::out_of_range("vector")), "an unexpected failure inside korva (vector)");
}

// The table in the trap's test holds plain function pointers, so each exception needs a small
// thrower of its own.
void ThrowsLengthError() {
  throw std::length_error("vector::reserve");
}
void ThrowsBadAlloc() {
  throw std::bad_alloc();
}
void ThrowsRunFailure() {
  throw RunFailure("a reason with a\ttab");
}
void ThrowsOutOfRange() {
  throw std::out_of_range("map::at");
}

// GoogleTest reads a capture back in text mode on Windows, where CR LF comes back as
// LF; the end-to-end tests see the exact line ends of both hosts.
std::string AsCaptured(std::string text) {
#ifdef _WIN32
  for (std::size_t at; (at = text.find('\r')) != std::string::npos;) {
    text.erase(at, 1);
  }
#endif
  return text;
}

// Guard turns the exception into a status. Standard output gets the same two lines whatever was
// thrown; only standard error tells the reasons apart.
TEST(ErrorTrap, CatchesEveryStandardExceptionWithItsOwnReasonLine) {
  const std::string error_lines =
      std::string(16, ' ') + "ERROR!  There is SOME error!  Please be sure that\r\n" +
      std::string(21, ' ') + "KORVA.CTL is in the current Directory!\r\n";
  const struct {
    void (*phases)();
    std::string reason;
  } rows[] = {
      {ThrowsLengthError, "a text longer than this host can hold (vector::reserve)"},
      {ThrowsBadAlloc, "out of memory"},
      {ThrowsRunFailure, "a reason with a\\ttab"},
      {ThrowsOutOfRange, "an unexpected failure inside korva (map::at)"},
  };
  for (const auto& row : rows) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = ErrorTrap().Guard(row.phases);
    // Both captures end before the first check, because GoogleTest prints failures to standard
    // output and a running capture would swallow them.
    const std::string output = ::testing::internal::GetCapturedStdout();
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ErrorTrap::kAfterFailure);
    EXPECT_EQ(output, AsCaptured(error_lines));
    EXPECT_EQ(error, AsCaptured("korva: " + row.reason + kHostLineEnd));
  }
}

// Each later pass is held against the line count of the first. In the second row pass 2 finds both
// lines and goes through, then pass 3 finds 0 against 2.
TEST(ScanCallLog, SaysWhichPassFoundTheLogShorter) {
  const std::string two_lines = "12-25 01:00 ANSWER\r\nx\r\n";
  const std::string log = "the call log " + HostPath("d\\gt.log");
  const struct {
    std::vector<std::string> passes;
    std::string reason;
  } rows[] = {
      {{two_lines, "x\r\n"},
       log + " became shorter while korva read it: pass 2 found 1 lines where "
             "pass 1 counted 2"},
      {{two_lines, two_lines, ""},
       log + " became shorter while korva read it: pass 3 found 0 lines where "
             "pass 1 counted 2"},
  };
  for (const auto& row : rows) {
    // After the first read, every open finds another file renamed over the log.
    std::size_t opened = 0;
    const LogOpener open = [&](const std::string&) -> std::unique_ptr<ByteSource> {
      // The counter is shared by all opens of one row. Once the passes run out, std::min repeats
      // the last text: with two passes, a third open takes index 1 again.
      const std::string& bytes = row.passes[std::min(opened, row.passes.size() - 1)];
      auto source = std::make_unique<testing::MemorySource>(bytes);
      // The old value of the counter is tested, so the first open gets 1 and later ones 2. The
      // text must be picked before this increment.
      source->AsFile(opened++ == 0 ? 1 : 2, bytes.size());
      return source;
    };
    try {
      ScanCallLog("d", {12, 25}, open);
      // The reason is checked only in the handler, so without this line a scan that threw nothing
      // would pass.
      ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), row.reason);
    }
  }
}

}  // namespace
}  // namespace korva
