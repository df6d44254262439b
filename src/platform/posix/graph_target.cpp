// The graph target's resolution on a POSIX host (see graph_target.h). Linux-only: the
// O_PATH look at the name, faccessat with AT_EMPTY_PATH, and readlinkat(fd, "").

#include "platform/posix/graph_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/descriptor.h"
#include "platform/posix/users.h"

namespace korva {

void RefuseRunInput(const struct stat& info, const Text& host_path, const RunInputs& inputs) {
  if (const RunInput* file = inputs.That(info)) {
    throw RunFailure("the graph file " + host_path + " is the file " + file->host_path +
                     " that korva " + file->use);
  }
}

namespace {

// Replaced by a rename, the old file is never written to; but a file the user korva
// runs as may not write (read-only, or another user's in a shared folder) is not the
// operator's to replace, and a file of several names would go on showing the old graph
// under the others.
void RefuseWhatIsNotTheRunsToReplace(int opened, const struct stat& info, const Text& host_path) {
  if (faccessat(opened, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
    const int error = errno;
    const Text fix = info.st_uid == geteuid()
                         ? "let it write it (chmod u+w " + host_path + ")"
                         : "it belongs to " + UserNamed(info.st_uid) +
                               ": give it to that user (chown " + UserForCommand(geteuid()) + " " +
                               host_path + "), or remove it";
    throw RunFailure(
        SystemFailure(error,
                      KorvasUser() + ", the user korva runs as, may not write the graph file",
                      host_path)
            .what() +
        Text("; ") + fix);
  }
  if (info.st_nlink > 1) {
    throw RunFailure("the graph file " + host_path + " has " + NumberText(info.st_nlink) +
                     " names (hard links), and its other names would keep the old graph");
  }
}

// The name a walk reached, looked at as a path, without following a link.
struct LookedAt {
  Descriptor opened;  // not valid when there is nothing by that name, or it cannot be seen
  struct stat info {};
  bool seen = true;  // false: it could not be looked at (naming only)
};

LookedAt LookAt(const WalkedPath& walked, WalkFor purpose) {
  LookedAt looked;
  looked.opened = Descriptor(
      openat(walked.directory.Get(), walked.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  int error = errno;
  if (looked.opened.Valid() && fstat(looked.opened.Get(), &looked.info) != 0) {
    error = errno;
    looked.opened.Close();
    if (purpose == WalkFor::kOpening) {
      throw SystemFailure(error, "cannot look at the graph file", walked.host_path);
    }
    looked.seen = false;
  } else if (!looked.opened.Valid() && error != ENOENT) {
    if (purpose == WalkFor::kOpening) {
      throw SystemFailure(error, "cannot open the graph file", walked.host_path);
    }
    looked.seen = false;
  }
  return looked;
}

WalkedPath PlaceAt(WalkedPath walked, WalkFor purpose);

// A relative link names its target from the link's own directory, which the walk
// holds.
WalkedPath FollowLink(const WalkedPath& walked, const Text& linked, WalkFor purpose) {
  WalkStart start{Descriptor(), FolderShown(walked), walked.links_followed + 1};
  if (linked[0] != '/') {
    start.directory = Duplicated(walked.directory, start.shown);
  }
  return PlaceAt(WalkTo(linked, LetterCase::kAsSpelled, purpose, std::move(start)), purpose);
}

// Whether korva follows the graph file's link at `walked` (`info` of the link itself);
// a link it does not follow is a RunFailure where the place is opened.
bool Followable(const WalkedPath& walked, const struct stat& info, WalkFor purpose) {
  const Text what = "the graph file " + walked.host_path;
  const Text refusal =
      WhyLinkIsNotFollowed(info, walked.directory.Get(), FolderShown(walked), what);
  if (purpose == WalkFor::kNamingOnly) {
    return refusal.empty() && walked.links_followed < kMostLinksFollowed;
  }
  if (!refusal.empty()) {
    throw RunFailure(refusal);
  }
  if (walked.links_followed == kMostLinksFollowed) {
    throw TooManyLinks(what);
  }
  return true;
}

// Follows the graph file's own links, each as the owner rule allows, to the name that
// is none. Naming only, a place that cannot be found has no folder.
WalkedPath PlaceAt(WalkedPath walked, WalkFor purpose) {
  if (!walked.directory.Valid()) {
    return walked;
  }
  const LookedAt looked = LookAt(walked, purpose);
  if (!looked.seen) {
    return WalkedPath{};
  }
  if (!looked.opened.Valid() || !S_ISLNK(looked.info.st_mode)) {
    return walked;
  }
  if (!Followable(walked, looked.info, purpose)) {
    return WalkedPath{};
  }
  return FollowLink(walked, ReadLinkTarget(looked.opened.Get(), walked.host_path), purpose);
}

GraphTarget OldFile(WalkedPath walked, const Descriptor& opened, const struct stat& info,
                    const RunInputs& inputs) {
  RefuseRunInput(info, walked.host_path, inputs);
  RefuseWhatIsNotTheRunsToReplace(opened.Get(), info, walked.host_path);
  GraphTarget target;
  target.attributes = ExtendedAttributesOf(walked, opened.Get(), info);
  target.place = std::move(walked);
  target.replaces = true;
  target.old = info;
  return target;
}

}  // namespace

WalkedPath GraphPlace(const Text& dos_path, WalkFor purpose) {
  return PlaceAt(WalkDosPath(dos_path, purpose), purpose);
}

// Decides from the file itself (opened as a path, without following a link) what the
// graph name stands for now. The links were followed to find the place, so a link
// there now was put in since, and could lead out of the folder held.
GraphTarget TargetAt(WalkedPath place, const RunInputs& inputs) {
  const LookedAt looked = LookAt(place, WalkFor::kOpening);
  if (!looked.opened.Valid()) {
    GraphTarget target;
    target.place = std::move(place);
    return target;
  }
  if (S_ISREG(looked.info.st_mode)) {
    return OldFile(std::move(place), looked.opened, looked.info, inputs);
  }
  if (S_ISLNK(looked.info.st_mode)) {
    throw RunFailure("the graph file " + place.host_path +
                     " became a symbolic link while korva held the board, which korva does not "
                     "follow then");
  }
  throw RunFailure("the graph file " + place.host_path + " is " + TypeOfFile(looked.info.st_mode) +
                   ", not a regular file");
}

Text FolderShown(const WalkedPath& walked) {
  return walked.host_path.substr(0, walked.host_path.size() - walked.name.size());
}

}  // namespace korva
