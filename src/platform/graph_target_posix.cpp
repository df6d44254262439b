// The graph target's resolution on a POSIX host (see graph_target_posix.h).
// Linux-only: the O_PATH look at the name and readlinkat(fd, "") in ResolveAt and
// ReadOwnLink.

#include "platform/graph_target_posix.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/descriptor_posix.h"
#include "platform/run_inputs_posix.h"

namespace korva {
namespace {

constexpr int kMostLinksFollowed = 8;

Text DirectoryPart(const Text& host_path) {
  const std::size_t slash = host_path.rfind('/');
  return slash == Text::npos ? Text() : host_path.substr(0, slash + 1);
}

void RefuseRunInput(const struct stat& info, const Text& host_path) {
  if (const RunInput* file = RunInputThatIs(info)) {
    throw RunFailure("the graph file " + host_path + " is the file " + file->host_path +
                     " that korva reads");
  }
}

GraphTarget ResolveAt(WalkedPath walked, int links_followed);

// What a link of korva's own user names; a link of anyone else is never followed.
Text ReadOwnLink(const Descriptor& opened, const struct stat& info, const Text& host_path,
                 int links_followed) {
  if (info.st_uid != geteuid()) {
    throw RunFailure("the graph file " + host_path + " is a symbolic link owned by user " +
                     NumberText(info.st_uid) + ", not by the user korva runs as");
  }
  if (links_followed == kMostLinksFollowed) {
    throw SystemFailure(ELOOP, "cannot open the graph file", host_path);
  }
  char link[PATH_MAX];
  const ssize_t length = readlinkat(opened.Get(), "", link, sizeof link);
  if (length < 0 || static_cast<std::size_t>(length) == sizeof link) {
    const int error = length < 0 ? errno : ENAMETOOLONG;
    throw SystemFailure(error, "cannot read the link", host_path);
  }
  if (length == 0) {
    throw SystemFailure(ENOENT, "cannot open the graph file", host_path);
  }
  return Text(link, static_cast<std::size_t>(length));
}

// A relative link names its target from the link's own directory, which the walk
// holds open.
GraphTarget FollowLink(const WalkedPath& walked, const Text& linked, int links_followed) {
  const bool absolute = linked[0] == '/';
  WalkStart start;
  if (!absolute) {
    start.directory =
        Descriptor(openat(walked.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!start.directory.Valid()) {
      const int error = errno;
      throw SystemFailure(error, "cannot open the directory", DirectoryPart(walked.host_path));
    }
    start.shown = DirectoryPart(walked.host_path);
  }
  return ResolveAt(WalkTo(linked, LetterCase::kAsSpelled, WalkFor::kOpening, std::move(start)),
                   links_followed + 1);
}

// Decides from the file itself (opened as a path, without following a link) what a
// graph name stands for. A link is followed only when it belongs to the user korva runs
// as, the rule the kernel applies to links in shared folders.
GraphTarget ResolveAt(WalkedPath walked, int links_followed) {
  Descriptor opened(
      openat(walked.directory.Get(), walked.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  GraphTarget target;
  if (!opened.Valid()) {
    const int error = errno;
    if (error != ENOENT) {
      throw SystemFailure(error, "cannot open the graph file", walked.host_path);
    }
    target.place = std::move(walked);
    return target;
  }
  struct stat info;
  if (fstat(opened.Get(), &info) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot look at the graph file", walked.host_path);
  }
  if (S_ISREG(info.st_mode)) {
    RefuseRunInput(info, walked.host_path);
    target.place = std::move(walked);
    target.replaces = true;
    target.old = info;
    return target;
  }
  if (!S_ISLNK(info.st_mode)) {
    throw RunFailure("the graph file " + walked.host_path + " is " + TypeOfFile(info.st_mode) +
                     ", not a regular file");
  }
  const Text linked = ReadOwnLink(opened, info, walked.host_path, links_followed);
  return FollowLink(walked, linked, links_followed);
}

}  // namespace

GraphTarget ResolveGraphTarget(const Text& dos_path) {
  return ResolveAt(WalkDosPath(dos_path, WalkFor::kOpening), 0);
}

}  // namespace korva
