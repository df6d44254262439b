// The graph target's resolution on a POSIX host (see graph_target_posix.h).
// Linux-only: the O_PATH look at the name, faccessat with AT_EMPTY_PATH and
// readlinkat(fd, "") in ResolveAt.

#include "platform/posix/graph_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/descriptor.h"

namespace korva {
namespace {

void RefuseRunInput(const struct stat& info, const Text& host_path, const RunInputs& inputs) {
  if (const RunInput* file = inputs.That(info)) {
    throw RunFailure("the graph file " + host_path + " is the file " + file->host_path +
                     " that korva " + file->use);
  }
}

// Replaced by a rename, the old file is never written to; but a file the user korva
// runs as may not write (read-only, or another user's in a shared folder) is not the
// operator's to replace, and a file of several names would go on showing the old graph
// under the others.
void RefuseWhatIsNotTheRunsToReplace(int opened, const struct stat& info, const Text& host_path) {
  if (faccessat(opened, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
    const int error = errno;
    throw SystemFailure(error, "the user korva runs as may not write the graph file", host_path);
  }
  if (info.st_nlink > 1) {
    throw RunFailure("the graph file " + host_path + " has " + NumberText(info.st_nlink) +
                     " names (hard links), and its other names would keep the old graph");
  }
}

GraphTarget ResolveAt(WalkedPath walked, const RunInputs& inputs);

// A relative link names its target from the link's own directory, which the walk
// holds.
GraphTarget FollowLink(const WalkedPath& walked, const Text& linked, const RunInputs& inputs) {
  WalkStart start{Descriptor(), FolderShown(walked), walked.links_followed + 1};
  if (linked[0] != '/') {
    start.directory = Duplicated(walked.directory, start.shown);
  }
  return ResolveAt(WalkTo(linked, LetterCase::kAsSpelled, WalkFor::kOpening, std::move(start)),
                   inputs);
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

// Decides from the file itself (opened as a path, without following a link) what a
// graph name stands for.
GraphTarget ResolveAt(WalkedPath walked, const RunInputs& inputs) {
  Descriptor opened(
      openat(walked.directory.Get(), walked.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.Valid()) {
    const int error = errno;
    if (error != ENOENT) {
      throw SystemFailure(error, "cannot open the graph file", walked.host_path);
    }
    GraphTarget target;
    target.place = std::move(walked);
    return target;
  }
  struct stat info;
  if (fstat(opened.Get(), &info) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot look at the graph file", walked.host_path);
  }
  if (S_ISREG(info.st_mode)) {
    return OldFile(std::move(walked), opened, info, inputs);
  }
  if (!S_ISLNK(info.st_mode)) {
    throw RunFailure("the graph file " + walked.host_path + " is " + TypeOfFile(info.st_mode) +
                     ", not a regular file");
  }
  const Text what = "the graph file " + walked.host_path;
  const Text refusal =
      WhyLinkIsNotFollowed(info, walked.directory.Get(), FolderShown(walked), what);
  if (!refusal.empty()) {
    throw RunFailure(refusal);
  }
  if (walked.links_followed == kMostLinksFollowed) {
    throw TooManyLinks(what);
  }
  return FollowLink(walked, ReadLinkTarget(opened.Get(), walked.host_path), inputs);
}

}  // namespace

GraphTarget ResolveGraphTarget(const Text& dos_path, const RunInputs& inputs) {
  return ResolveAt(WalkDosPath(dos_path, WalkFor::kOpening), inputs);
}

Text FolderShown(const WalkedPath& walked) {
  return walked.host_path.substr(0, walked.host_path.size() - walked.name.size());
}

}  // namespace korva
