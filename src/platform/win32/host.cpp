// The machine's host on a Windows system: what a run asks of it, answered by this
// host's files, with what the run holds (the files it read or locks, the graphs it put
// in place) kept here for that run alone.

#include "platform/host.h"

#include "platform/placed_graphs.h"
#include "platform/win32/board_lock.h"
#include "platform/win32/dos_path.h"
#include "platform/win32/file_reading.h"
#include "platform/win32/graph_file.h"
#include "platform/win32/graph_target.h"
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
  // No unit confines korva to the board's folder here.
  Text FolderInFull(const Text&) override { return Text(); }
  Text UserShown() override { return korva::UserShown(); }
  // A folder on the way that may not be passed does not keep a Windows task from
  // starting in the one below it.
  Text FolderNotPassed() override { return Text(); }
  Text HostPath(const Text& dos_path) override { return korva::HostPath(dos_path); }
  PathProbe ProbePath(const Text& dos_path) override { return korva::ProbePath(dos_path); }

  std::unique_ptr<ByteSource> OpenInput(const Text& dos_path) override {
    return OpenForReading(dos_path, inputs_);
  }

  // One board at a time: the one held before is let go first, so that two runs never
  // wait for each other.
  void HoldBoard(const std::vector<Text>& graph_paths, const Text& directory_named,
                 MissingLockFile missing, const std::function<void()>& waiting) override {
    hold_.reset();
    hold_ = std::make_unique<BoardHold>(graph_paths, directory_named, missing, waiting, inputs_);
  }

  void RequireBoardHeld(const Text& dos_path) override {
    if (hold_ == nullptr) {
      throw BoardNotHeld(dos_path);
    }
    hold_->RequireHeld(dos_path);
  }

  std::unique_ptr<ByteSink> OpenGraphFile(GraphKind, const Text& dos_path) override {
    return OpenForWriting(dos_path, inputs_, placed_);
  }

  void RefuseAnInputAt(const Text& dos_path) override {
    const OpenedFile opened = OpenFile(Widened(dos_path), FILE_READ_ATTRIBUTES, kShareEverything,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    const OwnedHandle file(opened.handle);
    if (!file.Valid()) {
      return;  // a new file is none of them; what else stops it, opening it tells
    }
    RefuseRunInput(FileInformation(file.Get(), dos_path), dos_path, inputs_);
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
  std::unique_ptr<BoardHold> hold_;
};

}  // namespace

std::unique_ptr<MachineHost> OpenMachineHost(Console& console) {
  return std::make_unique<WindowsHost>(console);
}

}  // namespace korva
