// End-to-end runs about the call log: what a run reads of it, on which day, and under
// which name.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "support/host.h"
#include "support/korva_process.h"
#include "support/scratch_board.h"

namespace korva::testing {
namespace {

using CallLogRunTest = ScratchBoard;

TEST_F(CallLogRunTest, AMissingOrUnreadableLogStopsBeforeTheGraph) {
  LayOut(BoardLines{}, "");
  std::filesystem::remove(Path("logs/gt.log"));
  const Outcome missing = Run();
  EXPECT_EQ(missing.standard_output, kUpToTheLog + kErrorLines);
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_FALSE(Exists("out/graph.txt"));

  MakeDirectory("logs/gt.log");
  const Outcome directory = Run();
  EXPECT_EQ(directory.standard_output, kUpToTheLog + kErrorLines);
  EXPECT_EQ(directory.exit_status, 1);
  EXPECT_FALSE(Exists("out/graph.txt"));
}

TEST_F(CallLogRunTest, AnEmptyLogDrawsEmptyBars) {
  for (const std::string& log : {std::string(), std::string("\x1A") + AnsweredToday("14")}) {
    LayOut(BoardLines{}, log);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("empty_day.txt"));
    EXPECT_EQ(outcome.exit_status, 0);
  }
}

TEST_F(CallLogRunTest, ReadsALogLargerThanFourGiB) {
  // The calls, a byte 26 that ends the reading, then a hole up to past 4 GiB: the
  // file takes no disk and the run reads only its first bytes. A host that cannot
  // open a file of 2 GiB or more fails the run; one that keeps the size in 32 bits
  // stops reading after the 16 bytes beyond 4 GiB.
  LayOut(BoardLines{}, LogWithTally(kRustyModemCalls) + "\x1A");
  std::filesystem::resize_file(Path("logs/gt.log"), (std::uintmax_t{1} << 32) + 16);
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(Read("out/graph.txt"), Golden("rusty_modem.txt"));
}

// Zones far from UTC without summer time: at any hour of the day one of the first
// two has another date than UTC, so a run that took UTC for the local date would fail
// in one of them (Tokyo only from 15:00 UTC on).
const struct NamedZone {
  const char* tz;
  int hours_from_utc;
} kNamedZones[] = {{"Pacific/Kiritimati", 14}, {"Pacific/Pago_Pago", -11}, {"Asia/Tokyo", 9}};

std::string DayKeyAt(int hours_from_utc) {
  const std::time_t there = std::time(nullptr) + std::time_t{hours_from_utc} * 3600;
  const std::tm* day = std::gmtime(&there);
  char key[32];
  std::snprintf(key, sizeof key, "%2d-%02d", day->tm_mon + 1, day->tm_mday);
  return key;
}

// On POSIX hosts korva reads TZ. On Windows the date is the system's, which korva.exe
// takes from the system, never from TZ through the C runtime (which would read a zone
// name as UTC). Under Wine the system's zone is the TZ Wine was started with, so there
// the test runs in the zone that TZ names, once for each (tests/CMakeLists.txt).
TEST_F(CallLogRunTest, TodayIsTheDateOfTheLocalZoneEvenWhenTzNamesIt) {
  int zones_run = 0;
  for (const NamedZone& zone : kNamedZones) {
    SCOPED_TRACE(zone.tz);
    std::vector<EnvironmentChange> changes = {{"TZ", zone.tz}};
    if (kWindowsHost) {
      const char* const wine_zone = std::getenv("TZ");
      if (!RunsUnderWine() || wine_zone == nullptr || std::string(wine_zone) != zone.tz) {
        continue;
      }
      changes.clear();
    }
    LayOut(BoardLines{}, LogWithTally(kRustyModemCalls, DayKeyAt(zone.hours_from_utc)));
    const Outcome outcome = Run(changes);
    EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
    EXPECT_EQ(outcome.exit_status, 0);
    ++zones_run;
  }
  if (zones_run == 0) {
    GTEST_SKIP() << "on Windows this runs under Wine, started with TZ set to one of the zones";
  }
}

TEST_F(CallLogRunTest, FindsFilesWhoseNamesDifferOnlyInLetterCase) {
  BoardLines lines;
  lines.log_directory = "Logs";
  lines.graph_directory = "OUT";
  LayOut(lines, "");
  std::filesystem::remove(Path("Logs/gt.log"));
  std::filesystem::rename(Path("Logs"), Path("LOGS"));
  Write("LOGS/GT.LOG", LogWithTally(kRustyModemCalls));
  std::filesystem::rename(Path("KORVA.CTL"), Path("Korva.Ctl"));
  std::filesystem::rename(Path("OUT"), Path("out"));
  Write("out/GRAPH.TXT", "an old graph, longer than the new one" + std::string(5000, '#'));

  const Outcome outcome = Run();
  EXPECT_EQ(outcome.standard_output, kUpToTheDisplay + Golden("rusty_modem.txt"));
  EXPECT_EQ(Read("out/GRAPH.TXT"), Golden("rusty_modem.txt")) << "replaced, no remains";
}

// A log of LFs and no CR is read as one line, as the board's rule reads it: the run
// counts it so, warns of it on standard error and ends as any other. A log with a CR
// anywhere, or with no LF, is read without a word.
TEST_F(CallLogRunTest, ALogOfLineFeedsAloneIsReadAsOneLineWithAWarning) {
  LayOut(BoardLines{}, AnsweredToday("14"));
  const Outcome one_call = Run();
  ASSERT_EQ(one_call.exit_status, 0);
  const std::string one_call_graph = Read("out/graph.txt");

  const std::string calls = AnsweredToday("14") + AnsweredToday("15") + AnsweredToday("14");
  LayOut(BoardLines{}, WithoutCarriageReturns(calls));
  const Outcome warned = Run();
  EXPECT_EQ(warned.standard_output, one_call.standard_output);
  EXPECT_EQ(Read("out/graph.txt"), one_call_graph);
  EXPECT_EQ(warned.exit_status, 0);
  EXPECT_EQ(warned.standard_error,
            std::string("korva: warning: the call log ") +
                (kWindowsHost ? "logs\\gt.log" : "logs/gt.log") +
                " holds LF line ends and no CR: korva ends a line at a CR, so it read the whole "
                "log as one line and counted one call of today at most; have the board write CR "
                "LF line ends, or convert the log (unix2dos does)" +
                kHostLineEnd);

  for (const std::string& log :
       {calls, WithoutCarriageReturns(calls) + "\r", std::string("\r\r"), std::string("\x1A\n")}) {
    LayOut(BoardLines{}, log);
    const Outcome quiet = Run();
    EXPECT_EQ(quiet.standard_error, "") << ::testing::PrintToString(log);
    EXPECT_EQ(quiet.exit_status, 0);
  }
}

#ifndef _WIN32
// Where standard error is systemd's journal (JOURNAL_STREAM names that very file), each
// line starts with the priority the journal files it under, which the journal takes
// off: the warning's <4>, a reason's <3>. JOURNAL_STREAM naming another file, as a
// child of a unit's process started with its own standard error inherits it, changes
// nothing.
TEST_F(CallLogRunTest, LinesOnTheJournalCarryTheirPriority) {
  LayOut(BoardLines{}, WithoutCarriageReturns(AnsweredToday("14")));
  const Outcome plain = Run();  // makes the file the runs' standard error goes to
  ASSERT_NE(plain.standard_error, "");
  struct stat errors;
  ASSERT_EQ(stat((root_ + "/korva-stderr").c_str(), &errors), 0);
  const auto stream_of = [&errors](ino_t inode) {
    return std::to_string(errors.st_dev) + ":" + std::to_string(inode);
  };

  const Outcome journal = Run({{"JOURNAL_STREAM", stream_of(errors.st_ino)}});
  EXPECT_EQ(journal.standard_error, "<4>" + plain.standard_error);
  EXPECT_EQ(journal.standard_output, plain.standard_output);
  EXPECT_EQ(journal.exit_status, 0);
  EXPECT_EQ(Run({{"JOURNAL_STREAM", stream_of(errors.st_ino + 1)}}).standard_error,
            plain.standard_error);

  std::filesystem::remove(Path("logs/gt.log"));
  const Outcome failed = Run({{"JOURNAL_STREAM", stream_of(errors.st_ino)}});
  EXPECT_EQ(failed.standard_error.rfind("<3>korva: cannot open the call log ", 0), 0u)
      << failed.standard_error;
  EXPECT_EQ(failed.exit_status, 1);
}
#endif

}  // namespace
}  // namespace korva::testing
