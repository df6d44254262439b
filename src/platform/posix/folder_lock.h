#pragma once

// The lock of one folder the board's graph files go into: flock on the lock file
// there, polled so that a run held up by another gives up in time, and the rules a
// lock file must meet before a run relies on it.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>

#include "platform/board_lock.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/run_inputs.h"
#include "text/text.h"

namespace korva {

// When a run that starts waiting for a lock now gives up: kMostBoardWaitSeconds on.
std::int64_t GiveUpTimeFromNow();

class FolderLock {
 public:
  // `board_user`: who a lock file made by root is given to. The lock file is
  // remembered among `inputs` once it is accepted.
  FolderLock(WalkedPath folder, uid_t board_user, MissingLockFile missing, RunInputs& inputs);

  const struct stat& Folder() const { return folder_info_; }
  bool InFolder(const struct stat& folder) const { return SameFile(folder, folder_info_); }
  // Why the lock is not held, where it is not.
  const Text& Refusal() const { return refusal_; }
  bool Held() const { return held_; }
  // The lock file's path as reasons show it.
  const Text& Shown() const { return shown_; }

  // Takes the lock, waiting until `give_up` for a run that holds it; `waiting` is
  // called once, when the lock is found held, unless `told` says it was already.
  void Lock(std::int64_t give_up, const std::function<void()>& waiting, bool& told);

  // Whether the name still leads to the file locked: a lock on a file since removed or
  // replaced holds nobody up. True where nothing is locked because there is nothing to
  // wait for.
  bool StillTheLockFile() const;

  // Whether another file than the one locked has the lock file's name now (another
  // run made it, the one locked having been removed), as against none at all.
  bool AnotherFileHasTheName() const;

  // Lets go of the lock file, to lock the one the name leads to now.
  void LetGo();

 private:
  RunFailure CannotLock(int error) const;
  RunFailure HeldTooLong() const;
  bool OpenLockFile();
  Text WhyNotOpened(int error) const;
  Text Fix() const;
  bool AcceptLockFile();
  void KeepItsMode() const;
  void GiveToTheBoard() const;

  WalkedPath folder_;
  uid_t board_user_;
  MissingLockFile missing_;
  RunInputs& inputs_;
  Text shown_;
  struct stat folder_info_ {};
  struct stat locked_ {};
  Descriptor file_;
  bool held_ = false;
  Text refusal_;
};

}  // namespace korva
