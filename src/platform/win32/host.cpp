// The machine's host on a Windows system: what a run asks of it, answered by this
// host's files, with what the run holds (the files it read or locks, the graphs it put
// in place) kept here for that run alone.

#include "platform/host.h"

#include "platform/placed_graphs.h"
#include "platform/win32/board_lock.h"
#include "platform/win32/dos_path.h"
#include "platform/win32/file_reading.h"
#include "platform/win32/graph_file.h"
#include "platform/win32/interpreter.h"
#include "platform/win32/local_date.h"
#include "platform/win32/run_inputs.h"

namespace korva {
namespace {

class WindowsHost final : public MachineHost {
 public:
  explicit WindowsHost(Console& console) : console_(console) {}

  Console& Terminal() override { return console_; }
  CalendarDay Today() override { return TodayLocal(); }
  // The local date comes from the system's own zone; TZ names no file here.
  Text TimeZoneNote() override { return Text(); }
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
    return OpenForWriting(dos_path, inputs_, placed_);
  }

  Text CheckGraphFile(const Text& dos_path) override {
    return korva::CheckGraphFile(dos_path, inputs_);
  }

  void ShowPlainGraph(const Text& dos_path) override { ShowThroughInterpreter(dos_path, placed_); }

  Text CheckInterpreter(const Text& dos_path) override { return korva::CheckInterpreter(dos_path); }

 private:
  Console& console_;
  RunInputs inputs_;
  PlacedGraphs placed_;
};

}  // namespace

std::unique_ptr<MachineHost> OpenMachineHost(Console& console) {
  return std::make_unique<WindowsHost>(console);
}

}  // namespace korva
