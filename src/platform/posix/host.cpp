// The machine's host on a POSIX system: what a run asks of it, answered by this host's
// files, with what the run holds (the files it read or locks, the graphs it put in
// place, the zone it reads the date in) kept here for that run alone.

#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/placed_graphs.h"
#include "platform/posix/board_lock.h"
#include "platform/posix/dos_path.h"
#include "platform/posix/file_reading.h"
#include "platform/posix/graph_file.h"
#include "platform/posix/graph_target.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/local_date.h"
#include "platform/posix/renames_to_flush.h"
#include "platform/posix/run_inputs.h"
#include "platform/posix/users.h"

namespace korva {
namespace {

class PosixHost final : public MachineHost {
 public:
  explicit PosixHost(Console& console) : console_(console) {}

  Console& Terminal() override { return console_; }
  CalendarDay Today() override { return clock_.Today(); }
  Text TimeZoneNote() override { return clock_.ZoneNote(); }
  Text CurrentFolder() override { return korva::CurrentFolder(); }
  Text FolderInFull(const Text& dos_path) override { return korva::FolderInFull(dos_path); }
  Text UserShown() override { return KorvasUser(); }
  Text FolderNotPassed() override { return korva::FolderNotPassed(); }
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
    return OpenForWriting(dos_path, PlaceOf(dos_path), inputs_, placed_, renames_,
                          [this](const WalkedPath& place) {
                            if (hold_ != nullptr) {
                              hold_->ConfirmHeld(place);
                            }
                          });
  }

  void RefuseAnInputAt(const Text& dos_path) override {
    const WalkedPath place = PlaceOf(dos_path);
    struct stat info;
    if (fstatat(place.directory.Get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      RefuseRunInput(info, place.host_path, inputs_);
    }
  }

  Text CheckGraphFile(const Text& dos_path) override {
    return korva::CheckGraphFile(PlaceOf(dos_path), inputs_);
  }

  // The run does nothing while the interpreter runs: what it put in place so far goes
  // to disk before it starts.
  void ShowPlainGraph(const Text& dos_path) override {
    renames_.Flush();
    ShowThroughInterpreter(dos_path, placed_, console_);
  }

  Text CheckInterpreter(const Text& dos_path) override { return korva::CheckInterpreter(dos_path); }

 private:
  // The place the board holds for the graph file, or, where it holds none, the place
  // found now.
  WalkedPath PlaceOf(const Text& dos_path) const {
    WalkedPath place = hold_ != nullptr ? hold_->PlaceOf(dos_path) : WalkedPath{};
    return place.directory.Valid() ? std::move(place) : GraphPlace(dos_path, WalkFor::kOpening);
  }

  Console& console_;
  const LocalClock clock_;
  RunInputs inputs_;
  PlacedGraphs placed_;
  std::unique_ptr<BoardHold> hold_;
  // The folders of the graphs put in place after the display are flushed as the host
  // goes, before the board is let go of (members go in the reverse of their order).
  RenamesToFlush renames_;
};

}  // namespace

std::unique_ptr<MachineHost> OpenMachineHost(Console& console) {
  return std::make_unique<PosixHost>(console);
}

}  // namespace korva
