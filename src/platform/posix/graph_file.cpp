// Replacing a graph file whole on a POSIX host: a new file beside the old one, flushed
// to disk, given the old file's owner, mode and extended attributes, and renamed over
// it, the rename flushed to disk in its turn; and the dry check that decides what the
// writer would refuse. Nothing here is Linux-only, but for what the folder and the name
// are asked (graph_folder.cpp, graph_target.cpp).

#include "platform/posix/graph_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/descriptor.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/graph_folder.h"
#include "platform/posix/graph_target.h"

namespace korva {
namespace {

// A graph file written whole or not at all: the bytes go to a new file beside the old
// one, which is flushed to disk, given the old file's owner, mode and attributes, and
// only then renamed over it. Unwinding to the error trap removes the new file and
// leaves the old one exactly as it was, so a caller never sees a partial graph.
class ReplacingWriter final : public ByteSink {
 public:
  ReplacingWriter(const Text& dos_path, WalkedPath place, const RunInputs& inputs,
                  PlacedGraphs& placed, RenamesToFlush& renames,
                  const BeforePlacing& before_placing)
      : dos_path_(dos_path),
        target_(TargetAt(std::move(place), inputs)),
        placed_(placed),
        renames_(renames),
        before_placing_(before_placing) {
    RefuseFolderThatKeepsNothing(target_);
    MakeTemporaryFile();
  }
  ~ReplacingWriter() override {
    if (file_.Valid()) {
      file_.Close();
      // A new file the folder will not let go of is removed by the next run.
      (void)unlinkat(target_.place.directory.Get(), temporary_.c_str(), 0);
    }
    DisarmTemporary();
  }
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  // A graph is a few kilobytes, which the display is handed too: they go to the file in
  // one write when it is closed, not in one for each line.
  void Write(const Text& bytes) override { written_ += bytes; }

  void Close() override {
    WriteAll(file_.Get(), written_, HostPath());
    if (fsync(file_.Get()) != 0) {
      const int error = errno;
      throw SystemFailure(error, "cannot write to disk the graph file", HostPath());
    }
    KeepWhatTheOldFileHad();
    RemoveLeftovers(target_.place, temporary_);
    const int directory = target_.place.directory.Get();
    if (close(file_.Release()) != 0) {
      const int error = errno;
      throw FailedWithTemporary(error, "cannot close the graph file");
    }
    before_placing_(target_.place);
    if (renameat(directory, temporary_.c_str(), directory, target_.place.name.c_str()) != 0) {
      const int error = errno;
      throw FailedWithTemporary(error, "cannot replace the graph file");
    }
    DisarmTemporary();
    // What the display shows: the bytes written, whatever is renamed over the name or
    // done to the file (whose owner may be the old graph's) from now on.
    placed_.Remember(dos_path_, std::move(written_));
    renames_.Add(FolderToFlush());
  }

 private:
  const Text& HostPath() const { return target_.place.host_path; }

  // Random names never collide in practice; a name that is taken is only drawn again.
  void MakeTemporaryFile() {
    const mode_t mode = target_.replaces ? S_IRUSR | S_IWUSR : 0666;
    for (int tries = 0; tries < 10 && !file_.Valid(); ++tries) {
      temporary_ = TemporaryPrefix(target_.place.name) + DrawnRandomPart(HostPath());
      const EndingSignalsHeld held;
      const int made = openat(target_.place.directory.Get(), temporary_.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      const int error = errno;
      if (made >= 0) {
        file_ = Descriptor(made);
        ArmTemporary(target_.place.directory.Get(), temporary_);
        HoldTheTemporary();
      } else if (error != EEXIST) {
        throw CannotCreate(error, target_);
      }
    }
    if (!file_.Valid()) {
      throw CannotCreate(EEXIST, target_);
    }
  }

  // The new file is locked while it exists, so that a run that removes leftovers knows
  // it for a file being written. A file system without locks leaves it unlocked: the
  // board's lock already keeps other runs out of the folder.
  void HoldTheTemporary() const { (void)flock(file_.Get(), LOCK_EX | LOCK_NB); }

  // The failure of closing or renaming, after the new file is removed; a folder that
  // refuses the removal too (append-only) keeps it, and the reason says so. A new file
  // that is gone already (removed by someone else) leaves nothing.
  RunFailure FailedWithTemporary(int error, const Text& what) {
    file_.Close();
    if (unlinkat(target_.place.directory.Get(), temporary_.c_str(), 0) == 0 || errno == ENOENT) {
      DisarmTemporary();
      return SystemFailure(error, what, HostPath());
    }
    const int kept = errno;
    return RunFailure(Text(SystemFailure(error, what, HostPath()).what()) + "; its new file " +
                      FolderShown(target_.place) + temporary_ +
                      " is left there, as korva cannot remove it: " + std::strerror(kept));
  }

  // The owner only where the process may set it (root, or a group of its own); the
  // attributes after it, since a change of owner takes some away; the mode last, as it
  // must agree with the access list, and without set-ID and sticky bits, which the
  // old file's owner may have given it for quite another purpose.
  void KeepWhatTheOldFileHad() {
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
    GiveExtendedAttributes(file_.Get(), target_.attributes, HostPath());
    if (fchmod(file_.Get(), old.st_mode & 0777) != 0) {
      const int error = errno;
      throw SystemFailure(error, "cannot give the old permissions to the graph file", HostPath());
    }
  }

  // The folder, open as flushing it needs, so that the rename itself goes to disk
  // (renames_to_flush.h says when); none where it cannot be opened so.
  Descriptor FolderToFlush() const {
    return Descriptor(
        openat(target_.place.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }

  Text dos_path_;
  GraphTarget target_;
  PlacedGraphs& placed_;
  RenamesToFlush& renames_;
  BeforePlacing before_placing_;
  Text temporary_;
  Descriptor file_;
  Text written_;
};

}  // namespace

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path, WalkedPath place,
                                         const RunInputs& inputs, PlacedGraphs& placed,
                                         RenamesToFlush& renames,
                                         const BeforePlacing& before_placing) {
  return std::make_unique<ReplacingWriter>(dos_path, std::move(place), inputs, placed, renames,
                                           before_placing);
}

Text CheckGraphFile(WalkedPath place, const RunInputs& inputs) {
  const GraphTarget target = TargetAt(std::move(place), inputs);
  RefuseFolderThatKeepsNothing(target);
  TryTheFolder(target);
  return target.place.host_path;
}

}  // namespace korva
