// Replacing a graph file whole on a POSIX host: a new file beside the old one, flushed
// to disk, given the old file's mode and owner, and renamed over it; and the dry check
// that decides what the writer would refuse. Nothing here is Linux-only; part of the
// decisions both take before anything is written is (graph_target_posix.cpp).

#include "platform/graph_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <random>

#include "platform/descriptor_posix.h"
#include "platform/ending_signals_posix.h"
#include "platform/graph_target_posix.h"
#include "platform/preparation.h"

namespace korva {
namespace {

// The temporary file's name: the graph's own name after a dot, then a marker an
// operator recognises, shortened where the whole would be too long for a name.
Text TemporaryName(const Text& name, unsigned number) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  Text suffix = ".korva-";
  for (int i = 0; i < 6; ++i) {
    suffix += kDigits[number % 36];
    number /= 36;
  }
  const std::size_t room = NAME_MAX - 1 - suffix.size();
  return "." + name.substr(0, room) + suffix;
}

// The failure of a new file that cannot be made in the graph's folder.
RunFailure CannotCreate(int error, const GraphTarget& target) {
  return SystemFailure(error, "cannot create the graph file", target.place.host_path);
}

// A graph file written whole or not at all: the bytes go to a new file beside the old
// one, which is flushed to disk, given the old file's mode and owner, and only then
// renamed over it. Unwinding to the error trap removes the new file and leaves the old
// one exactly as it was, so a caller never sees a partial graph.
class ReplacingWriter final : public ByteSink {
 public:
  explicit ReplacingWriter(const Text& dos_path) : target_(ResolveGraphTarget(dos_path)) {
    std::mt19937 random(static_cast<unsigned>(std::time(nullptr)) ^
                        (static_cast<unsigned>(getpid()) << 16));
    const mode_t mode = target_.replaces ? S_IRUSR | S_IWUSR : 0666;
    for (int tries = 0; tries < 100 && !file_.Valid(); ++tries) {
      temporary_ = TemporaryName(target_.place.name, static_cast<unsigned>(random()));
      const EndingSignalsHeld held;
      const int made = openat(target_.place.directory.Get(), temporary_.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      const int error = errno;
      if (made >= 0) {
        file_ = Descriptor(made);
        ArmTemporary(target_.place.directory.Get(), temporary_);
      } else if (error != EEXIST) {
        throw CannotCreate(error, target_);
      }
    }
    if (!file_.Valid()) {
      throw CannotCreate(EEXIST, target_);
    }
  }
  ~ReplacingWriter() override {
    if (file_.Valid()) {
      file_.Close();
      unlinkat(target_.place.directory.Get(), temporary_.c_str(), 0);
    }
    DisarmTemporary();
  }
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  void Write(const Text& bytes) override { WriteAll(file_.Get(), bytes, HostPath()); }

  void Close() override {
    if (fsync(file_.Get()) != 0) {
      const int error = errno;
      throw SystemFailure(error, "cannot write to disk the graph file", HostPath());
    }
    KeepOldOwnerAndMode();
    const int directory = target_.place.directory.Get();
    if (close(file_.Release()) != 0) {
      const int error = errno;
      unlinkat(directory, temporary_.c_str(), 0);
      throw SystemFailure(error, "cannot close the graph file", HostPath());
    }
    if (renameat(directory, temporary_.c_str(), directory, target_.place.name.c_str()) != 0) {
      const int error = errno;
      unlinkat(directory, temporary_.c_str(), 0);
      throw SystemFailure(error, "cannot replace the graph file", HostPath());
    }
    DisarmTemporary();
    fsync(directory);  // the rename itself to disk; not every file system can
  }

 private:
  const Text& HostPath() const { return target_.place.host_path; }

  // The owner only where the process may set it (root, or a group of its own); the
  // mode after it, since a change of owner may clear bits.
  void KeepOldOwnerAndMode() {
    if (!target_.replaces) {
      return;
    }
    const struct stat& old = target_.old;
    struct stat now;
    if (fstat(file_.Get(), &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      if (fchown(file_.Get(), old.st_uid, old.st_gid) != 0) {
        const int ignored = fchown(file_.Get(), static_cast<uid_t>(-1), old.st_gid);
        (void)ignored;
      }
    }
    if (fchmod(file_.Get(), old.st_mode & 07777) != 0) {
      const int error = errno;
      throw SystemFailure(error, "cannot give the old permissions to the graph file", HostPath());
    }
  }

  GraphTarget target_;
  Text temporary_;
  Descriptor file_;
};

}  // namespace

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path) {
  return std::make_unique<ReplacingWriter>(dos_path);
}

// Making the new file asks of its folder what faccessat asks here: that the user korva
// runs as may write an entry there and search it.
Text CheckGraphFile(const Text& dos_path) {
  const GraphTarget target = ResolveGraphTarget(dos_path);
  if (faccessat(target.place.directory.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    throw CannotCreate(error, target);
  }
  return target.place.host_path;
}

void PrepareGraphFiles() {
  signal(SIGXFSZ, SIG_IGN);  // a file grown past the process's limit: EFBIG
  CatchEndingSignals();
}

}  // namespace korva
