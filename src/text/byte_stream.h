#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "text/text.h"

namespace korva {

// The file a source reads, as the host told it when the source was opened: which
// file it is (on POSIX hosts the device and inode, on Windows the volume's serial
// number and the file index), how many bytes it held, the most that reads give, and
// when its bytes and the file itself last changed (in the host's own units), which a
// rewrite in place moves, whatever size it leaves.
struct FileAtOpen {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;

  bool SameFileAs(const FileAtOpen& other) const {
    return volume == other.volume && file == other.file;
  }
  bool UnchangedSince(const FileAtOpen& other) const {
    return modified == other.modified && changed == other.changed;
  }
};

// Where input bytes come from: a file of the host, or memory in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`; 0 only at the physical end. A read error is a
  // RunFailure, never an early end.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // The file read, where the source can tell; without it, a reader cannot know that
  // two opens of one path read the same file.
  virtual std::optional<FileAtOpen> FileOpened() const { return std::nullopt; }
  // How far into that file the reads have got: the bytes they gave, and those of any
  // hole they passed over. A source that tells FileOpened tells this too.
  virtual std::uint64_t BytesPassed() const { return 0; }
  // The path the source reads, as a reason names it; empty where it has none.
  virtual Text PathShown() const { return Text(); }
};

// Where output bytes go. Every byte handed over is written or the call fails.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const Text& bytes) = 0;
  // Ends the use of the sink and reports a failure that only closing reveals.
  virtual void Close() = 0;
};

// The graph files a run writes, each told apart by what it is rather than by the order
// in which the writers open them.
enum class GraphKind { kPlain, kColour, kWeb };

// How a graph writer opens its file: the host's files, or memory in tests.
using OutputOpener = std::function<std::unique_ptr<ByteSink>(GraphKind kind, const Text& dos_path)>;

// How the call-log scan opens the log: the run's host, or memory in tests.
using LogOpener = std::function<std::unique_ptr<ByteSource>(const Text& dos_path)>;

// Writes the line's bytes and CR LF; nothing else is ever added or changed.
inline void WriteTextLine(ByteSink& sink, const Text& line) {
  sink.Write(AsWrittenLine(line));
}

}  // namespace korva
