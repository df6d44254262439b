// Replacing a graph file whole on a POSIX host: a new file beside the old one, flushed
// to disk, given the old file's owner, mode and extended attributes, and renamed over
// it, the rename flushed to disk in its turn; and the dry check that decides what the
// writer would refuse. Linux-only: the temporary file's name comes from getrandom (the
// BSDs and macOS have getentropy, which would do). Part of the decisions both take
// before anything is written is Linux-only too (graph_target.cpp).

#include "platform/posix/graph_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/graph_target.h"
#include "platform/temporary_name.h"

namespace korva {
namespace {

// The temporary file's name without its random part: the graph's own name after a dot,
// then a marker an operator recognises, shortened where the whole would be too long
// for a name.
Text TemporaryPrefix(const Text& name) {
  const std::size_t kept = NAME_MAX - 1 - (sizeof kTemporaryMarker - 1) - kRandomPartLength;
  return "." + name.substr(0, kept) + kTemporaryMarker;
}

// A random part from the system's random source.
Text DrawnRandomPart(const Text& host_path) {
  unsigned char drawn[kRandomPartLength];
  ssize_t got;
  while ((got = getrandom(drawn, sizeof drawn, 0)) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof drawn)) {
    const int error = got < 0 ? errno : EIO;
    throw SystemFailure(error, "cannot draw a random name for the new file of", host_path);
  }
  return RandomPart(drawn);
}

// Whether `entry` is a temporary file of a graph named `name`, by the form its name
// has.
bool IsTemporaryOf(const Text& entry, const Text& name) {
  const Text prefix = TemporaryPrefix(name);
  return entry.compare(0, prefix.size(), prefix) == 0 && EndsInRandomPart(entry, prefix.size());
}

// The temporary files of earlier runs killed before they could remove them (SIGKILL,
// a power cut): only this graph's but `own`, and only the user korva runs as's. A
// folder korva may not list keeps them. Only a run's writer that is done removes them:
// the board's lock keeps other runs from writing meanwhile, and a check's trial file
// never gets that far.
void RemoveLeftovers(const WalkedPath& place, const Text& own) {
  const int listed = openat(place.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
  if (listing == nullptr) {
    if (listed >= 0) {
      close(listed);
    }
    return;
  }
  std::vector<Text> leftovers;
  while (const dirent* entry = readdir(listing)) {
    struct stat info;
    if (IsTemporaryOf(entry->d_name, place.name) && own != entry->d_name &&
        fstatat(place.directory.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
      leftovers.push_back(entry->d_name);
    }
  }
  closedir(listing);
  for (const Text& leftover : leftovers) {
    unlinkat(place.directory.Get(), leftover.c_str(), 0);
  }
}

// The failure of a new file that cannot be made in the graph's folder, which says why
// korva needs one.
RunFailure CannotCreate(int error, const GraphTarget& target) {
  return RunFailure("cannot make a new file in the graph folder " + FolderShown(target.place) +
                    ": " + std::strerror(error) + " (korva replaces " + target.place.host_path +
                    " whole: it writes a new file there and renames it over the old one)");
}

// A graph file written whole or not at all: the bytes go to a new file beside the old
// one, which is flushed to disk, given the old file's owner, mode and attributes, and
// only then renamed over it. Unwinding to the error trap removes the new file and
// leaves the old one exactly as it was, so a caller never sees a partial graph.
class ReplacingWriter final : public ByteSink {
 public:
  ReplacingWriter(const Text& dos_path, const RunInputs& inputs, PlacedGraphs& placed,
                  RenamesToFlush& renames)
      : dos_path_(dos_path),
        target_(ResolveGraphTarget(dos_path, inputs)),
        placed_(placed),
        renames_(renames) {
    MakeTemporaryFile();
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
      } else if (error != EEXIST) {
        throw CannotCreate(error, target_);
      }
    }
    if (!file_.Valid()) {
      throw CannotCreate(EEXIST, target_);
    }
  }

  // The failure of closing or renaming, after the new file is removed; a folder that
  // refuses the removal too (append-only) keeps it, and the reason says so.
  RunFailure FailedWithTemporary(int error, const Text& what) {
    file_.Close();
    if (unlinkat(target_.place.directory.Get(), temporary_.c_str(), 0) == 0) {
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
  Text temporary_;
  Descriptor file_;
  Text written_;
};

}  // namespace

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path, const RunInputs& inputs,
                                         PlacedGraphs& placed, RenamesToFlush& renames) {
  return std::make_unique<ReplacingWriter>(dos_path, inputs, placed, renames);
}

// Making the new file asks of its folder what faccessat asks here: that the user korva
// runs as may write an entry there and search it.
Text CheckGraphFile(const Text& dos_path, const RunInputs& inputs) {
  const GraphTarget target = ResolveGraphTarget(dos_path, inputs);
  if (faccessat(target.place.directory.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    throw CannotCreate(error, target);
  }
  return target.place.host_path;
}

}  // namespace korva
