#pragma once

// What `korva --check` asks in place of the machine: every question a run would put,
// answered as the machine answers it, but for writing and starting. A graph file is
// looked at and its folder tried, and the interpreter looked for, each refused exactly
// as the real work would refuse it; the plain graph's bytes are kept, to be shown at
// the check's end; no lock file is made where there is none.

#include <array>
#include <optional>

#include "platform/host.h"

namespace korva {

class DryHost final : public Host {
 public:
  // `day`: the day to look at when one was given (--day), in the year the machine's
  // clock gives; otherwise the machine's today.
  DryHost(MachineHost& machine, std::optional<CalendarDay> day);

  Console& Terminal() override;
  CalendarDay Today() override;
  Text TimeZoneNote() override;
  Text CurrentFolder() override;
  Text FolderInFull(const Text& dos_path) override;
  Text UserShown() override;
  Text FolderNotPassed() override;
  Text HostPath(const Text& dos_path) override;
  PathProbe ProbePath(const Text& dos_path) override;
  std::unique_ptr<ByteSource> OpenInput(const Text& dos_path) override;
  void LockBoard(const std::vector<Text>& graph_paths, const Text& directory_named,
                 const std::function<void()>& waiting) override;
  void RequireBoardHeld(const Text& dos_path) override;
  std::unique_ptr<ByteSink> OpenGraphFile(GraphKind kind, const Text& dos_path) override;
  void RefuseAnInputAt(const Text& dos_path) override;
  void ShowPlainGraph(const Text& dos_path) override;

  // What was found of the graph file `kind` when it was opened: the host path its DOS
  // path names, and the file a run would replace (another, where a link leads).
  struct GraphFileFound {
    Text host_path;
    Text replaced;
  };
  const GraphFileFound& FoundOf(GraphKind kind) const;

  // The interpreter that would show the plain graph, as ShowPlainGraph found it.
  const Text& Interpreter() const { return interpreter_; }

  // The plain graph as a run would write it.
  const Text& PlainGraph() const { return plain_graph_; }

 private:
  MachineHost& machine_;
  const std::optional<CalendarDay> day_;
  std::array<GraphFileFound, 3> found_;
  Text interpreter_;
  Text plain_graph_;
};

}  // namespace korva
