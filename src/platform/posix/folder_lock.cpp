// The lock of one folder on a POSIX host (see folder_lock.h). flock is not in POSIX
// but every Linux and BSD has it (macOS too). Linux-only: /proc/locks, which names the
// process holding a lock (elsewhere the reason goes without it).

#include "platform/posix/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/posix/graph_target.h"
#include "platform/posix/users.h"

namespace korva {
namespace {

// CLOCK_MONOTONIC is there on every system korva is built for; it cannot fail.
std::int64_t MonotonicMilliseconds() {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Opened for reading only: flock needs no more. Who may open it at all is what keeps
// others from taking it: its mode, which the runs of its owner keep as it should be.
constexpr int kLockFileOpening = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The mode a lock file is kept at: its owner's alone, and its group's too where the
// folder's group may write the folder (and so replace the file anyway).
mode_t LockFileMode(const struct stat& folder) {
  return S_IRUSR | S_IWUSR | ((folder.st_mode & S_IWGRP) != 0 ? S_IRGRP | S_IWGRP : 0);
}

// The process that holds a flock on the file `locked` was taken of, as /proc/locks
// tells it ("1: FLOCK  ADVISORY  WRITE 4242 08:01:1234567 0 EOF"), with its name and
// user; empty where the host does not tell.
Text LockHolder(const struct stat& locked) {
  std::ifstream locks("/proc/locks");
  const Text file = [&locked] {
    char spelled[64];
    std::snprintf(spelled, sizeof spelled, "%02x:%02x:%llu", major(locked.st_dev),
                  minor(locked.st_dev), static_cast<unsigned long long>(locked.st_ino));
    return Text(spelled);
  }();
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advice, access, pid, where;
    if (fields >> number >> kind >> advice >> access >> pid >> where && kind == "FLOCK" &&
        where == file && pid != "->") {
      std::ifstream name("/proc/" + pid + "/comm");
      std::string command;
      std::getline(name, command);
      struct stat process;
      const Text user = stat(("/proc/" + pid).c_str(), &process) == 0
                            ? " of " + UserNamed(process.st_uid)
                            : Text();
      return "process " + pid + (command.empty() ? Text() : " (" + command + ")") + user;
    }
  }
  return Text();
}

}  // namespace

std::int64_t GiveUpTimeFromNow() {
  return MonotonicMilliseconds() + std::int64_t{kMostBoardWaitSeconds} * 1000;
}

FolderLock::FolderLock(WalkedPath folder, uid_t board_user, MissingLockFile missing,
                       RunInputs& inputs)
    : folder_(std::move(folder)), board_user_(board_user), missing_(missing), inputs_(inputs) {
  shown_ = FolderShown(folder_) + kBoardLockName;
  if (fstat(folder_.directory.Get(), &folder_info_) != 0) {
    const int error = errno;
    refusal_ = SystemFailure(error, "cannot look at the folder of", shown_).what();
  }
}

void FolderLock::Lock(std::int64_t give_up, const std::function<void()>& waiting, bool& told) {
  if (!refusal_.empty()) {
    return;
  }
  while (OpenLockFile()) {
    for (useconds_t pause = 1000; flock(file_.Get(), LOCK_EX | LOCK_NB) != 0;
         pause = std::min<useconds_t>(pause * 2, 100 * 1000)) {
      const int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) {
        throw CannotLock(error);
      }
      if (error == EWOULDBLOCK && !told) {
        told = true;
        waiting();
      }
      if (MonotonicMilliseconds() >= give_up) {
        throw HeldTooLong();
      }
      // A sleep cut short by a signal only looks again sooner.
      (void)usleep(pause);
    }
    if (StillTheLockFile()) {
      held_ = true;
      return;
    }
    file_.Close();  // removed or replaced while waited for: the file there now is the lock
  }
}

bool FolderLock::StillTheLockFile() const {
  if (!file_.Valid()) {
    return true;
  }
  struct stat now;
  return fstatat(folder_.directory.Get(), kBoardLockName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(now, locked_);
}

bool FolderLock::AnotherFileHasTheName() const {
  struct stat now;
  return file_.Valid() &&
         fstatat(folder_.directory.Get(), kBoardLockName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         !SameFile(now, locked_);
}

void FolderLock::LetGo() {
  file_.Close();
  held_ = false;
}

RunFailure FolderLock::CannotLock(int error) const {
  if (error == ENOLCK) {
    return RunFailure(SystemFailure(error, "cannot lock the board's lock file", shown_).what() +
                      Text(": its file system keeps no locks (a network share mounted without "
                           "them), so korva cannot keep two runs apart there; mount it with "
                           "locks, or put the graph directory on a local file system"));
  }
  return SystemFailure(error, "cannot lock", shown_);
}

RunFailure FolderLock::HeldTooLong() const {
  const Text holder = LockHolder(locked_);
  return BoardHeldTooLong(shown_ + (holder.empty() ? Text() : ", by " + holder));
}

// Opens the lock file, made if missing and a run; false, with the reason kept (or,
// for a check that finds none, the board taken as held), when there is none to lock.
bool FolderLock::OpenLockFile() {
  for (;;) {
    file_ = Descriptor(openat(folder_.directory.Get(), kBoardLockName, kLockFileOpening));
    if (file_.Valid() || errno != ENOENT) {
      break;
    }
    if (missing_ == MissingLockFile::kNothingToWaitFor) {
      held_ = true;
      return false;
    }
    file_ = Descriptor(
        openat(folder_.directory.Get(), kBoardLockName, kLockFileOpening | O_CREAT | O_EXCL, 0600));
    if (file_.Valid()) {
      GiveToTheBoard();
      break;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  if (!file_.Valid()) {
    refusal_ = WhyNotOpened(errno);
    return false;
  }
  return AcceptLockFile();
}

Text FolderLock::WhyNotOpened(int error) const {
  if (error == ELOOP) {
    return "the board's lock file " + shown_ +
           " is a symbolic link, which korva does not follow for its lock";
  }
  struct stat there;
  const Text reason = SystemFailure(error, "cannot open the board's lock file", shown_).what();
  if (error != EACCES ||
      fstatat(folder_.directory.Get(), kBoardLockName, &there, AT_SYMLINK_NOFOLLOW) != 0) {
    return reason;
  }
  return reason + "; it belongs to " + UserNamed(there.st_uid) + ", and korva runs as " +
         KorvasUser() + ": " + Fix();
}

// What an operator does about a lock file korva cannot use.
Text FolderLock::Fix() const {
  return "remove it (rm " + shown_ + "), or give it to korva's user (chown " +
         UserForCommand(geteuid()) + " " + shown_ + ")";
}

// The lock file must be one a run may rely on: a regular file of one name, of the
// user korva runs as or of the folder's owner (who may replace it anyway), or, for
// root, of the board's user it gives its lock files to. Anyone else's could be held
// by them for ever.
bool FolderLock::AcceptLockFile() {
  if (fstat(file_.Get(), &locked_) != 0) {
    const int error = errno;
    refusal_ = SystemFailure(error, "cannot look at the board's lock file", shown_).what();
  } else if (!S_ISREG(locked_.st_mode)) {
    refusal_ = "the board's lock file " + shown_ + " is " + TypeOfFile(locked_.st_mode) +
               ", not a regular file";
  } else if (locked_.st_nlink > 1) {
    refusal_ = "the board's lock file " + shown_ + " has " + NumberText(locked_.st_nlink) +
               " names (hard links), so another name of it could be anyone's: remove it (rm " +
               shown_ + "), and the next run makes a new one";
  } else if (locked_.st_uid != geteuid() && locked_.st_uid != folder_info_.st_uid &&
             !(geteuid() == 0 && locked_.st_uid == board_user_)) {
    refusal_ = "the board's lock file " + shown_ + " belongs to " + UserNamed(locked_.st_uid) +
               ", who could hold the board for ever: korva locks only a file of its own user, " +
               KorvasUser() + ", or of the folder's owner; " + Fix();
  } else {
    KeepItsMode();
    inputs_.RememberLockFile(locked_, shown_);
    return true;
  }
  file_.Close();
  return false;
}

// A lock file others may read (after a chmod -R a+rX of the board, say) is one they
// may lock: the runs of its owner give it its mode back. Where that fails, the lock
// still works; a reader holding it only makes the run wait and say who.
void FolderLock::KeepItsMode() const {
  const mode_t mode = LockFileMode(folder_info_);
  if (locked_.st_uid == geteuid() && (locked_.st_mode & 07777) != mode) {
    (void)fchmod(file_.Get(), mode);
  }
}

// A new lock file may be opened by whoever may write the folder, and by nobody else:
// its owner, and its group where the folder lets the group write. Made by root, it
// belongs to the board's user, whose own runs must open it too. Where either cannot
// be set, the file stays its maker's alone, which its next runs take.
void FolderLock::GiveToTheBoard() const {
  if (geteuid() == 0 && fchown(file_.Get(), board_user_, folder_info_.st_gid) != 0) {
    return;
  }
  (void)fchmod(file_.Get(), LockFileMode(folder_info_));
}

}  // namespace korva
