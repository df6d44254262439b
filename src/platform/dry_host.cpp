// The check's host (see dry_host.h), the same on every machine.

#include "platform/dry_host.h"

namespace korva {
namespace {

// What a graph file gets in place of its file: its bytes go nowhere, or into `kept`.
class DryGraphFile final : public ByteSink {
 public:
  // `kept` may be null, and then the bytes are dropped; otherwise it is borrowed and must outlive
  // this sink.
  explicit DryGraphFile(Text* kept) : kept_(kept) {}
  void Write(const Text& bytes) override {
    if (kept_ != nullptr) {
      *kept_ += bytes;
    }
  }
  void Close() override {}

 private:
  Text* kept_;
};

std::size_t IndexOf(GraphKind kind) {
  // The kind's own number is its place in found_, which therefore needs a slot for each kind that
  // is opened.
  return static_cast<std::size_t>(kind);
}

}  // namespace

DryHost::DryHost(MachineHost& machine, std::optional<CalendarDay> day)
    : machine_(machine), day_(day) {}

Console& DryHost::Terminal() {
  return machine_.Terminal();
}

CalendarDay DryHost::Today() {
  const CalendarDay today = machine_.Today();
  // A given day replaces the month and day only: 12-24 on a machine whose year is 2027 becomes 24
  // December 2027.
  return day_ ? CalendarDay{day_->month, day_->day, today.year} : today;
}

Text DryHost::TimeZoneNote() {
  return machine_.TimeZoneNote();
}

Text DryHost::CurrentFolder() {
  return machine_.CurrentFolder();
}

Text DryHost::FolderInFull(const Text& dos_path) {
  return machine_.FolderInFull(dos_path);
}

Text DryHost::UserShown() {
  return machine_.UserShown();
}

Text DryHost::FolderNotPassed() {
  return machine_.FolderNotPassed();
}

Text DryHost::HostPath(const Text& dos_path) {
  return machine_.HostPath(dos_path);
}

PathProbe DryHost::ProbePath(const Text& dos_path) {
  return machine_.ProbePath(dos_path);
}

std::unique_ptr<ByteSource> DryHost::OpenInput(const Text& dos_path) {
  return machine_.OpenInput(dos_path);
}

void DryHost::LockBoard(const std::vector<Text>& graph_paths, const Text& directory_named,
                        const std::function<void()>& waiting) {
  // Waits as a run does where a lock file exists, but makes none where it is missing.
  machine_.HoldBoard(graph_paths, directory_named, MissingLockFile::kNothingToWaitFor, waiting);
}

void DryHost::RequireBoardHeld(const Text& dos_path) {
  machine_.RequireBoardHeld(dos_path);
}

std::unique_ptr<ByteSink> DryHost::OpenGraphFile(GraphKind kind, const Text& dos_path) {
  // Checked before anything is recorded, so a check that throws leaves found_ as it was.
  const Text replaced = machine_.CheckGraphFile(dos_path);
  found_[IndexOf(kind)] = GraphFileFound{machine_.HostPath(dos_path), replaced};
  // Only the plain graph's bytes are kept, in a member of this host, so the sink must not be used
  // after the host is gone.
  return std::make_unique<DryGraphFile>(kind == GraphKind::kPlain ? &plain_graph_ : nullptr);
}

void DryHost::RefuseAnInputAt(const Text& dos_path) {
  machine_.RefuseAnInputAt(dos_path);
}

void DryHost::ShowPlainGraph(const Text& dos_path) {
  // Nothing is shown: the machine's answer about the interpreter is stored instead.
  interpreter_ = machine_.CheckInterpreter(dos_path);
}

const DryHost::GraphFileFound& DryHost::FoundOf(GraphKind kind) const {
  // Refers to the slot itself, so a later OpenGraphFile of the same kind changes what the caller
  // sees.
  return found_[IndexOf(kind)];
}

}  // namespace korva
