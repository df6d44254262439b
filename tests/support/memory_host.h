#pragma once

// A console and a host in memory, for tests of what the phases ask of the machine and
// show on the console, without a file or a process of the host's.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace korva::testing {

// Standard output and standard error as texts; a write fails once `room` is used up,
// as on a full disk, or with the reader gone, as on a closed pipe.
class MemoryConsole final : public Console {
 public:
  std::string output;
  std::string errors;
  std::size_t room = std::string::npos;
  bool closed_pipe = false;

  void Write(const std::string& bytes) override {
    if (closed_pipe || bytes.size() > room - output.size()) {
      NoteFailedWrite(closed_pipe);
      throw RunFailure(closed_pipe ? "cannot write standard output: Broken pipe"
                                   : "cannot write standard output: No space left on device");
    }
    output += bytes;
  }
  bool ConvertsOutput() const override { return false; }
  void WriteErrorLine(const std::string& line, ErrorLineKind) override { errors += line + "\n"; }
  void ReportFailure(const std::string& report) override {
    WriteReasonLine(report);
    errors += "(key prompt)\n";
  }
};

// A board in memory: its input files by DOS path, its folders, and the graph files the
// run puts in place. Each question asked is noted in `asked`, so a test sees which
// phases ran, and in which order.
class MemoryHost final : public Host {
 public:
  MemoryConsole console;
  CalendarDay today{12, 25, 2026};
  std::map<std::string, std::string> inputs;  // the files a run may read
  std::set<std::string> directories;          // the folders that exist
  std::map<std::string, std::string> graphs;  // the graph files in place
  std::vector<std::string> asked;
  std::string lock_refusal;     // not empty: the board cannot be held, for this reason
  std::string write_failure;    // not empty: writing a graph file fails so
  std::string display_failure;  // not empty: the interpreter cannot start, for this reason

  Console& Terminal() override { return console; }
  CalendarDay Today() override {
    asked.push_back("today");
    return today;
  }
  std::string TimeZoneNote() override { return std::string(); }
  std::string CurrentFolder() override { return "/board"; }
  std::string FolderInFull(const std::string& dos_path) override {
    return "/board/" + HostPath(dos_path);
  }
  std::string UserShown() override { return "bbs (uid 997)"; }
  std::string FolderNotPassed() override { return std::string(); }
  std::string HostPath(const std::string& dos_path) override {
    std::string path = dos_path;
    for (char& byte : path) {
      byte = byte == '\\' ? '/' : byte;
    }
    return path;
  }

  PathProbe ProbePath(const std::string& dos_path) override {
    PathProbe probe;
    probe.host_path = HostPath(dos_path);
    const bool folder =
        dos_path.size() >= 2 && dos_path.compare(dos_path.size() - 2, 2, "\\.") == 0;
    if (folder && directories.count(dos_path.substr(0, dos_path.size() - 2)) > 0) {
      probe.kind = PathKind::kDirectory;
    } else if (inputs.count(dos_path) > 0 || graphs.count(dos_path) > 0) {
      probe.kind = PathKind::kRegularFile;
    } else {
      probe.host_error = "No such file or directory";
    }
    return probe;
  }

  std::unique_ptr<ByteSource> OpenInput(const std::string& dos_path) override {
    asked.push_back("read " + dos_path);
    const auto file = inputs.find(dos_path);
    if (file == inputs.end()) {
      throw RunFailure("cannot open " + HostPath(dos_path) + ": No such file or directory");
    }
    auto source = std::make_unique<MemorySource>(file->second);
    source->Named(HostPath(dos_path));
    return source;
  }

  void LockBoard(const std::vector<std::string>& graph_paths, const std::string&,
                 const std::function<void()>&) override {
    std::string held;
    for (const std::string& path : graph_paths) {
      held += " " + path;
    }
    asked.push_back("lock" + held);
  }
  void RequireBoardHeld(const std::string&) override {
    if (!lock_refusal.empty()) {
      throw RunFailure(lock_refusal);
    }
  }

  std::unique_ptr<ByteSink> OpenGraphFile(GraphKind kind, const std::string& dos_path) override {
    asked.push_back(std::string("open ") + KindName(kind) + " " + dos_path);
    return std::make_unique<GraphFile>(*this, dos_path);
  }

  void RefuseAnInputAt(const std::string&) override {}

  void ShowPlainGraph(const std::string& dos_path) override {
    asked.push_back("show " + dos_path);
    if (!display_failure.empty()) {
      throw RunFailure(display_failure);
    }
    console.Write(graphs.at(dos_path));
  }

 private:
  static const char* KindName(GraphKind kind) {
    return kind == GraphKind::kPlain ? "plain" : kind == GraphKind::kColour ? "colour" : "web";
  }

  // Its bytes are put in place only when it closes, as the host's replacing writer does.
  class GraphFile final : public ByteSink {
   public:
    GraphFile(MemoryHost& host, std::string dos_path)
        : host_(host), dos_path_(std::move(dos_path)) {}
    void Write(const std::string& bytes) override {
      if (!host_.write_failure.empty()) {
        throw RunFailure(host_.write_failure);
      }
      bytes_ += bytes;
    }
    void Close() override {
      host_.asked.push_back("put " + dos_path_);
      host_.graphs[dos_path_] = bytes_;
    }

   private:
    MemoryHost& host_;
    std::string dos_path_;
    std::string bytes_;
  };
};

}  // namespace korva::testing
