// The board lock on a POSIX host: flock on the board's lock file in the graph
// directory, polled so that a run held up by another gives up in time. flock is not in
// POSIX but every Linux and BSD has it (macOS too); nothing else here is Linux-only
// but the walk to the folder (path_walk.cpp).

#include "platform/posix/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/posix/descriptor.h"
#include "platform/posix/path_walk.h"

namespace korva {
namespace {

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Opened for reading only: flock needs no more, and a lock file korva may read is one
// it may lock, whoever made it.
constexpr int kLockFileOpening = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class GraphFolderLock final : public BoardLock {
 public:
  GraphFolderLock(const Text& graph_directory, const Text& directory_named, MissingLockFile missing,
                  const std::function<void()>& waiting, RunInputs& inputs)
      : walked_(WalkDosPath(graph_directory + "\\" + kBoardLockName, WalkFor::kNamingOnly)),
        missing_(missing),
        inputs_(inputs) {
    if (!walked_.directory.Valid() || fstat(walked_.directory.Get(), &folder_) != 0) {
      refusal_ = "the graph directory " + directory_named +
                 " could not be used to lock the board when the run began";
      return;
    }
    // Polled rather than waited for, so that a run held up by another gives up in time;
    // the first looks come soon, as a run seldom holds the board for long.
    const std::int64_t give_up = MonotonicMilliseconds() + kMostBoardWaitSeconds * 1000;
    bool told = false;
    while (OpenLockFile()) {
      for (useconds_t pause = 1000; flock(file_.Get(), LOCK_EX | LOCK_NB) != 0;
           pause = std::min<useconds_t>(pause * 2, 100 * 1000)) {
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
          throw SystemFailure(error, "cannot lock", walked_.host_path);
        }
        if (error == EWOULDBLOCK && !told) {
          told = true;
          waiting();
        }
        if (MonotonicMilliseconds() >= give_up) {
          throw BoardHeldTooLong(walked_.host_path);
        }
        usleep(pause);
      }
      if (StillTheLockFile()) {
        held_ = true;
        return;
      }
      file_.Close();  // removed or replaced while waited for: the file there now is the lock
    }
  }

  void RequireHeld() const override {
    if (!held_) {
      throw RunFailure(refusal_);
    }
  }

 private:
  // Opens the lock file, made if missing and a run; false, with the reason kept (or,
  // for a check that finds none, the board taken as held), when there is none to lock.
  bool OpenLockFile() {
    const int directory = walked_.directory.Get();
    const char* name = walked_.name.c_str();
    for (;;) {
      file_ = Descriptor(openat(directory, name, kLockFileOpening));
      if (file_.Valid() || errno != ENOENT) {
        break;
      }
      if (missing_ == MissingLockFile::kNothingToWaitFor) {
        held_ = true;
        return false;
      }
      file_ = Descriptor(openat(directory, name, kLockFileOpening | O_CREAT | O_EXCL, 0600));
      if (file_.Valid()) {
        GiveToTheBoard();
        break;
      }
      if (errno != EEXIST) {
        break;
      }
    }
    if (!file_.Valid()) {
      const int error = errno;
      refusal_ =
          SystemFailure(error, "cannot open the board's lock file", walked_.host_path).what();
      return false;
    }
    return AcceptLockFile();
  }

  // The lock file must be one a run may rely on: a regular file of the user korva runs
  // as, or of the folder's owner (who may replace it anyway). Anyone else's could be
  // held by them for ever.
  bool AcceptLockFile() {
    const Text& shown = walked_.host_path;
    if (fstat(file_.Get(), &locked_) != 0) {
      const int error = errno;
      refusal_ = SystemFailure(error, "cannot look at the board's lock file", shown).what();
    } else if (!S_ISREG(locked_.st_mode)) {
      refusal_ = "the board's lock file " + shown + " is " + TypeOfFile(locked_.st_mode) +
                 ", not a regular file";
    } else if (locked_.st_uid != geteuid() && locked_.st_uid != folder_.st_uid) {
      refusal_ = "the board's lock file " + shown + " belongs to user " +
                 NumberText(locked_.st_uid) +
                 ", who could hold the board for ever: korva locks only a file of its own "
                 "user or of the folder's owner";
    } else {
      inputs_.RememberLockFile(locked_, shown);
      return true;
    }
    file_.Close();
    return false;
  }

  // A new lock file may be opened by whoever may write the folder, and by nobody else:
  // its owner, and its group where the folder lets the group write. Made by root, it
  // belongs to the folder's owner and group, whose own runs must open it too. Where
  // either cannot be set, the file stays its maker's alone.
  void GiveToTheBoard() const {
    if (geteuid() == 0 && fchown(file_.Get(), folder_.st_uid, folder_.st_gid) != 0) {
      return;
    }
    const mode_t group = (folder_.st_mode & S_IWGRP) != 0 ? S_IRGRP | S_IWGRP : 0;
    const int ignored = fchmod(file_.Get(), S_IRUSR | S_IWUSR | group);
    (void)ignored;
  }

  // Whether the name still leads to the file locked: a lock on a file since removed or
  // replaced holds nobody up.
  bool StillTheLockFile() const {
    struct stat now;
    return fstatat(walked_.directory.Get(), walked_.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(now, locked_);
  }

  WalkedPath walked_;
  MissingLockFile missing_;
  RunInputs& inputs_;
  struct stat folder_ {};
  struct stat locked_ {};
  Descriptor file_;
  bool held_ = false;
  Text refusal_;
};

}  // namespace

std::unique_ptr<BoardLock> LockBoard(const Text& graph_directory, const Text& directory_named,
                                     MissingLockFile missing, const std::function<void()>& waiting,
                                     RunInputs& inputs) {
  return std::make_unique<GraphFolderLock>(graph_directory, directory_named, missing, waiting,
                                           inputs);
}

}  // namespace korva
