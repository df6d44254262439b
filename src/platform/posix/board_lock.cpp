// The board held on a POSIX host (see board_lock.h): the folders the graph files go
// into, each locked as folder_lock.h says, always in one order. Linux-only: the walk to
// the folders (path_walk.cpp).

#include "platform/posix/board_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/posix/descriptor.h"
#include "platform/posix/folder_lock.h"
#include "platform/posix/graph_target.h"

namespace korva {
namespace {

// The place again, its folder held by a second descriptor.
WalkedPath SecondOf(const WalkedPath& place) {
  WalkedPath second;
  second.directory = Duplicated(place.directory, place.host_path);
  second.name = place.name;
  second.host_path = place.host_path;
  second.links_followed = place.links_followed;
  second.unmatched = place.unmatched;
  return second;
}

// Whose the board's files in `folder` are: the owner of the first graph file there
// that is a regular file, else the folder's owner.
uid_t BoardUserOf(const std::vector<HeldPlace>& places, const struct stat& folder) {
  for (const HeldPlace& held : places) {
    struct stat in, graph;
    if (fstat(held.place.directory.Get(), &in) == 0 && SameFile(in, folder) &&
        fstatat(held.place.directory.Get(), held.place.name.c_str(), &graph, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISREG(graph.st_mode)) {
      return graph.st_uid;
    }
  }
  return folder.st_uid;
}

}  // namespace

BoardHold::BoardHold(const std::vector<Text>& graph_paths, const Text& directory_named,
                     MissingLockFile missing, const std::function<void()>& waiting,
                     RunInputs& inputs) {
  for (const Text& dos_path : graph_paths) {
    // Where the place cannot be found, the writer, finding the same, fails with the
    // folder's or the link's own reason.
    WalkedPath place = GraphPlace(dos_path, WalkFor::kNamingOnly);
    const Text refusal = place.directory.Valid()
                             ? Text()
                             : "the graph directory " + directory_named +
                                   " could not be used to lock the board when the run began";
    places_.push_back(HeldPlace{dos_path, std::move(place), refusal});
  }
  for (const HeldPlace& held : places_) {
    if (!held.refusal.empty()) {
      continue;
    }
    struct stat folder;
    const bool looked = fstat(held.place.directory.Get(), &folder) == 0;
    if (looked && LockOf(folder) != nullptr) {
      continue;
    }
    WalkedPath place = SecondOf(held.place);
    locks_.push_back(std::make_unique<FolderLock>(
        std::move(place), looked ? BoardUserOf(places_, folder) : geteuid(), missing, inputs));
  }
  // Always in one order, so that two runs whose folders overlap never wait for each
  // other.
  std::sort(locks_.begin(), locks_.end(), [](const auto& a, const auto& b) {
    return std::make_pair(a->Folder().st_dev, a->Folder().st_ino) <
           std::make_pair(b->Folder().st_dev, b->Folder().st_ino);
  });
  const std::int64_t give_up = GiveUpTimeFromNow();
  bool told = false;
  for (const auto& lock : locks_) {
    lock->Lock(give_up, waiting, told);
  }
}

BoardHold::~BoardHold() = default;

const FolderLock* BoardHold::LockOf(const struct stat& folder) const {
  for (const auto& lock : locks_) {
    if (lock->InFolder(folder)) {
      return lock.get();
    }
  }
  return nullptr;
}

void BoardHold::RequireHeld(const Text& dos_path) const {
  for (const HeldPlace& held : places_) {
    if (held.dos_path != dos_path) {
      continue;
    }
    if (!held.refusal.empty()) {
      throw RunFailure(held.refusal);
    }
    struct stat folder;
    const FolderLock* lock =
        fstat(held.place.directory.Get(), &folder) == 0 ? LockOf(folder) : nullptr;
    if (lock == nullptr || !lock->Held()) {
      throw RunFailure(lock == nullptr ? "the board could not be held for " + held.place.host_path
                                       : lock->Refusal());
    }
    return;
  }
  throw BoardNotHeld(dos_path);
}

WalkedPath BoardHold::PlaceOf(const Text& dos_path) const {
  for (const HeldPlace& held : places_) {
    if (held.dos_path == dos_path && held.place.directory.Valid()) {
      return SecondOf(held.place);
    }
  }
  return WalkedPath{};
}

namespace {

// Locks anew the lock file `lock`'s name leads to, until it is the file locked; whether
// the lock file was replaced by another file (another run made one) rather than only
// removed.
bool LockedAnew(FolderLock& lock, const Text& graph_shown) {
  constexpr int kMostRelockings = 10;
  bool replaced = false;
  for (int relocking = 0; !lock.StillTheLockFile(); ++relocking) {
    if (relocking == kMostRelockings) {
      throw RunFailure("the board's lock file beside " + graph_shown +
                       " was replaced each of the " + NumberText(kMostRelockings) +
                       " times korva locked it");
    }
    replaced = replaced || lock.AnotherFileHasTheName();
    lock.LetGo();
    bool told = false;
    lock.Lock(
        GiveUpTimeFromNow(), [] {}, told);
    if (!lock.Held()) {
      throw RunFailure(lock.Refusal());
    }
  }
  return replaced;
}

}  // namespace

void BoardHold::ConfirmHeld(const WalkedPath& place) {
  struct stat folder;
  if (fstat(place.directory.Get(), &folder) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot look at the folder of", place.host_path);
  }
  for (const auto& lock : locks_) {
    if (!lock->InFolder(folder) || !lock->Held()) {
      continue;
    }
    // A lock file removed meanwhile (by a clean-up of dot files, say) is only made and
    // locked anew. One replaced by another's means another run made it, and may have
    // written the board since: its graphs stand, and this run stops short of putting
    // its own in place among them, once that run is done.
    if (LockedAnew(*lock, place.host_path)) {
      throw RunFailure("the board's lock file " + lock->Shown() +
                       " was removed while korva held the board, and another run made a new "
                       "one and may have written the board since: its graph files stand, and "
                       "this run leaves " +
                       place.host_path + " as that run left it");
    }
    return;
  }
  throw RunFailure("the graph file " + place.host_path +
                   " lies in a folder whose lock korva does not hold");
}

}  // namespace korva
