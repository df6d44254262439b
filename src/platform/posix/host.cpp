// The machine's host on a POSIX system: what a run asks of it, answered by this host's
// files, with what the run holds (the files it read or locks, the graphs it put in
// place, the zone it reads the date in) kept here for that run alone.

#include "platform/host.h"

#include "platform/placed_graphs.h"
#include "platform/posix/board_lock.h"
#include "platform/posix/dos_path.h"
#include "platform/posix/file_reading.h"
#include "platform/posix/graph_file.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/local_date.h"
#include "platform/posix/renames_to_flush.h"
#include "platform/posix/run_inputs.h"

namespace korva {
namespace {

class PosixHost final : public MachineHost {
 public:
  explicit PosixHost(Console& console) : console_(console) {}

  Console& Terminal() override { return console_; }
  CalendarDay Today() override { return clock_.Today(); }
  Text TimeZoneNote() override { return clock_.ZoneNote(); }
  Text CurrentFolder() override { return korva::CurrentFolder(); }
  Text HostPath(const Text& dos_path) override { return korva::HostPath(dos_path); }
  PathProbe ProbePath(const Text& dos_path) override { return korva::ProbePath(dos_path); }

  std::unique_ptr<ByteSource> OpenInput(const Text& dos_path) override {
    return OpenForReading(dos_path, inputs_);
  }

  std::unique_ptr<BoardLock> LockBoard(const Text& graph_directory, const Text& directory_named,
                                       const std::function<void()>& waiting) override {
    return korva::LockBoard(graph_directory, directory_named, MissingLockFile::kMade, waiting,
                            inputs_);
  }

  std::unique_ptr<BoardLock> LockBoardMakingNoLockFile(
      const Text& graph_directory, const Text& directory_named,
      const std::function<void()>& waiting) override {
    return korva::LockBoard(graph_directory, directory_named, MissingLockFile::kNothingToWaitFor,
                            waiting, inputs_);
  }

  std::unique_ptr<ByteSink> OpenGraphFile(GraphKind, const Text& dos_path) override {
    return OpenForWriting(dos_path, inputs_, placed_, renames_);
  }

  Text CheckGraphFile(const Text& dos_path) override {
    return korva::CheckGraphFile(dos_path, inputs_);
  }

  void ShowPlainGraph(const Text& dos_path) override {
    ShowThroughInterpreter(dos_path, placed_, renames_, console_);
  }

  Text CheckInterpreter(const Text& dos_path) override { return korva::CheckInterpreter(dos_path); }

 private:
  Console& console_;
  const LocalClock clock_;
  RunInputs inputs_;
  PlacedGraphs placed_;
  // The folders of the graphs put in place after the display are flushed as it goes.
  RenamesToFlush renames_;
};

}  // namespace

std::unique_ptr<MachineHost> OpenMachineHost(Console& console) {
  return std::make_unique<PosixHost>(console);
}

}  // namespace korva
