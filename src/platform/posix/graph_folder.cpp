// What a graph file's folder must allow (see graph_folder.h).

#include "platform/posix/graph_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/users.h"
#include "platform/temporary_name.h"

namespace korva {
namespace {

// Whether `entry` is a new file of a graph named `name`, by the form its name has.
bool IsTemporaryOf(const Text& entry, const Text& name) {
  const Text prefix = TemporaryPrefix(name);
  return entry.compare(0, prefix.size(), prefix) == 0 && EndsInRandomPart(entry, prefix.size());
}

// The folder opened for reading, for the questions only such a descriptor is asked;
// not valid where korva may not read it.
Descriptor ReadableFolder(const WalkedPath& place) {
  return Descriptor(openat(place.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Whether the folder is append-only (chattr +a). A folder korva may not read, or a file
// system without such flags, cannot tell, and is taken as not.
bool AppendOnly(const WalkedPath& place) {
  const Descriptor folder = ReadableFolder(place);
  int flags = 0;
  return folder.Valid() && ioctl(folder.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & FS_APPEND_FL) != 0;
}

// Whether the folder's file system has no block left for the user korva runs as (root
// may have the blocks kept back for it). One that tells no blocks at all cannot tell.
bool NoFreeBlock(const WalkedPath& place) {
  struct statvfs space;
  if (fstatvfs(place.directory.Get(), &space) != 0 || space.f_blocks == 0) {
    return false;
  }
  return (geteuid() == 0 ? space.f_bfree : space.f_bavail) == 0;
}

// Removes the leftover `name` once korva holds its lock: a writer holds its own new
// file locked while it exists, so one that is locked is being written.
void RemoveUnheld(const WalkedPath& place, const Text& name) {
  const Descriptor leftover(openat(place.directory.Get(), name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat held, there;
  if (!leftover.Valid() || flock(leftover.Get(), LOCK_EX | LOCK_NB) != 0 ||
      fstat(leftover.Get(), &held) != 0 ||
      fstatat(place.directory.Get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(held, there)) {
    return;
  }
  // One that cannot be removed now is tried again by the next run.
  (void)unlinkat(place.directory.Get(), name.c_str(), 0);
}

// A unit of systemd's may write only the folders its ReadWritePaths= names, and sees
// the rest of the system read-only: where a run started by systemd (INVOCATION_ID is
// systemd's) finds a graph folder read-only, that is most likely why.
Text UnitHint(int error, const WalkedPath& place) {
  const char* invocation = std::getenv("INVOCATION_ID");
  if (error != EROFS || invocation == nullptr || *invocation == '\0') {
    return Text();
  }
  char full[PATH_MAX];
  const Text proc = "/proc/self/fd/" + NumberText(static_cast<unsigned>(place.directory.Get()));
  const ssize_t length = readlink(proc.c_str(), full, sizeof full - 1);
  const Text folder = length > 0 ? Text(full, static_cast<std::size_t>(length)) : Text("it");
  return "; korva runs in a systemd unit here, which may write only the folders its "
         "ReadWritePaths= names: let it write this one (systemctl edit the unit, and add "
         "[Service] ReadWritePaths=" +
         folder + ")";
}

// The folder's owner may give the user korva runs as what a new file there needs.
Text PermissionHint(int error, const WalkedPath& place) {
  if (error != EACCES) {
    return Text();
  }
  const Text folder = FolderShown(place).empty() ? Text(".") : FolderShown(place);
  return "; " + KorvasUser() + ", the user korva runs as, may not write it: give that user the " +
         "folder (chown " + UserForCommand(geteuid()) + " " + folder + ")";
}

}  // namespace

Text TemporaryPrefix(const Text& name) {
  const std::size_t kept = NAME_MAX - 1 - (sizeof kTemporaryMarker - 1) - kRandomPartLength;
  return "." + name.substr(0, kept) + kTemporaryMarker;
}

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

RunFailure CannotCreate(int error, const GraphTarget& target) {
  return RunFailure("cannot make a new file in the graph folder " + FolderShown(target.place) +
                    ": " + ErrorText(error) + " (korva replaces " + target.place.host_path +
                    " whole: it writes a new file there and renames it over the old one)" +
                    PermissionHint(error, target.place) + UnitHint(error, target.place));
}

void RefuseFolderThatKeepsNothing(const GraphTarget& target) {
  const Text folder = FolderShown(target.place);
  if (AppendOnly(target.place)) {
    throw RunFailure("the graph folder " + folder +
                     " is append-only (chattr +a), so korva could make its new file there but "
                     "never rename it over " +
                     target.place.host_path + " nor remove it: clear the flag (chattr -a " +
                     (folder.empty() ? Text(".") : folder) + ")");
  }
  if (NoFreeBlock(target.place)) {
    throw CannotCreate(ENOSPC, target);
  }
}

void TryTheFolder(const GraphTarget& target) {
  const int folder = target.place.directory.Get();
  Descriptor trial(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (trial.Valid()) {
    return;  // never named: it goes when it is closed, and the folder stays as it was
  }
  const int error = errno;
  // A file system or a kernel that makes no unnamed files says one of these.
  if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
    throw CannotCreate(error, target);
  }
  const Text name = TemporaryPrefix(target.place.name) + DrawnRandomPart(target.place.host_path);
  trial =
      Descriptor(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR));
  if (!trial.Valid()) {
    const int refused = errno;
    throw CannotCreate(refused, target);
  }
  // A trial file that cannot be removed (the folder refuses it) is a leftover of the
  // user korva runs as, which the next run removes.
  (void)unlinkat(folder, name.c_str(), 0);
}

void RemoveLeftovers(const WalkedPath& place, const Text& own) {
  Descriptor listed = ReadableFolder(place);
  DIR* listing = listed.Valid() ? fdopendir(listed.Get()) : nullptr;
  if (listing == nullptr) {
    return;
  }
  listed.Release();  // the listing owns it now
  std::vector<Text> leftovers;
  while (const dirent* entry = readdir(listing)) {
    struct stat info;
    if (IsTemporaryOf(entry->d_name, place.name) && own != entry->d_name &&
        fstatat(place.directory.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
      leftovers.push_back(entry->d_name);
    }
  }
  (void)closedir(listing);  // a listing read to its end has nothing to lose
  for (const Text& leftover : leftovers) {
    RemoveUnheld(place, leftover);
  }
}

}  // namespace korva
