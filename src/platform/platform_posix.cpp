// The POSIX host: paths with "/" walked one directory descriptor at a time with
// letter-case matching, graph files replaced whole by rename, the board lock, the
// local clock, /bin/sh (or COMSPEC) for showing the graph, and the UTF-8 view of a
// terminal.

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_reading.h"
#include "platform/graph_file.h"
#include "platform/interpreter.h"
#include "platform/local_date.h"
#include "platform/process.h"
#include "text/cp437_to_utf8.h"
#include "text/run_failure.h"

extern char** environ;

namespace korva {
namespace {

// `error` is the errno of the failed call, taken before anything else could change it.
RunFailure SystemFailure(int error, const Text& what, const Text& path) {
  return RunFailure(what + " " + path + ": " + std::strerror(error));
}

char LowerAscii(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool EqualIgnoringAsciiCase(const Text& a, const Text& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

Text WithForwardSlashes(Text path) {
  for (char& byte : path) {
    if (byte == '\\') {
      byte = '/';
    }
  }
  return path;
}

// One owned file descriptor; closing it twice is prevented.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }

  int Get() const { return descriptor_; }
  bool Valid() const { return descriptor_ >= 0; }
  // Gives the descriptor up; the caller closes it.
  int Release() { return std::exchange(descriptor_, -1); }
  void Close() {
    if (descriptor_ >= 0) {
      close(descriptor_);
      descriptor_ = -1;
    }
  }

 private:
  int descriptor_;
};

// A file this run reads (the control file, the call log), known by device and inode
// from fstat of what was opened.
struct FileRead {
  dev_t device;
  ino_t inode;
  Text host_path;
};

// A graph path must never name a file the run reads, or the graph would replace the
// input it was made from.
std::vector<FileRead>& FilesRead() {
  static std::vector<FileRead> files;
  return files;
}

const FileRead* FindFileRead(const struct stat& info) {
  for (const FileRead& file : FilesRead()) {
    if (file.device == info.st_dev && file.inode == info.st_ino) {
      return &file;
    }
  }
  return nullptr;
}

void RememberFileRead(const struct stat& info, const Text& host_path) {
  if (FindFileRead(info) == nullptr) {
    FilesRead().push_back(FileRead{info.st_dev, info.st_ino, host_path});
  }
}

Text TypeOfFile(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a directory";
  }
  if (S_ISCHR(mode)) {
    return "a character device";
  }
  if (S_ISBLK(mode)) {
    return "a block device";
  }
  if (S_ISFIFO(mode)) {
    return "a named pipe";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  if (S_ISLNK(mode)) {
    return "a symbolic link";
  }
  return "not a regular file";
}

// The entry of the directory open at `directory` that equals `name` but for ASCII
// letter case; the first in byte order when there are several, `name` itself when
// there is none. The listing is read from the very directory the walk holds.
Text EntryMatchingCase(int directory, const Text& name) {
  const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) {
    return name;
  }
  DIR* listing = fdopendir(listed);
  if (listing == nullptr) {
    close(listed);
    return name;
  }
  Text best;
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    const Text candidate = entry->d_name;
    if (EqualIgnoringAsciiCase(candidate, name) && (!found || candidate < best)) {
      best = candidate;
      found = true;
    }
  }
  closedir(listing);
  return found ? best : name;
}

bool IsOrdinaryName(const Text& component) {
  return !component.empty() && component != "." && component != "..";
}

// The name as it stands in the directory, or, when nothing is there by that spelling,
// the entry matching it but for letter case.
Text NameInDirectory(int directory, const Text& component, bool match_case) {
  if (!match_case || !IsOrdinaryName(component)) {
    return component;
  }
  struct stat info;
  if (fstatat(directory, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return component;
  }
  return EntryMatchingCase(directory, component);
}

// A directory reached by a walk, the name of the last component in it, and the host
// path that names it, spelled as the walk found it.
struct WalkedPath {
  Descriptor directory;
  Text name;
  Text host_path;
};

// A link standing for a directory is followed only when it belongs to the user korva
// runs as or to root (the system's own links, such as /var/run); anyone else's link
// could turn a board's folder into any folder the process may write.
Descriptor OpenLinkedDirectory(int directory, const Text& name, const Text& shown) {
  struct stat link;
  if (fstatat(directory, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot open the directory", shown);
  }
  if (!S_ISLNK(link.st_mode)) {
    throw SystemFailure(ENOTDIR, "cannot open the directory", shown);
  }
  if (link.st_uid != geteuid() && link.st_uid != 0) {
    throw RunFailure("the directory " + shown + " is a symbolic link owned by user " +
                     NumberText(link.st_uid) + ", which korva does not follow");
  }
  const int opened = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot open the directory", shown);
  }
  return Descriptor(opened);
}

// Walks a host path one directory at a time, each opened relative to the one before,
// so that what a later step opens is inside what an earlier step found, whatever is
// renamed meanwhile. The last component is only named, not opened.
// A relative path starts at `start` (whose host path is `shown`), else at the current
// directory.
// With `only_naming`, a directory that cannot be opened ends the walk instead: the rest
// of the path follows as spelled, and no directory is held.
WalkedPath WalkTo(const Text& host_path, bool match_case, Descriptor start = Descriptor(),
                  const Text& shown = Text(), bool only_naming = false) {
  const bool absolute = !host_path.empty() && host_path[0] == '/';
  if (absolute || !start.Valid()) {
    start = Descriptor(open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!start.Valid()) {
      const int error = errno;
      throw SystemFailure(error, "cannot open the directory", absolute ? "/" : ".");
    }
  }
  WalkedPath walked{std::move(start), Text(), absolute ? Text() : shown};
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = host_path.find('/', begin);
    const Text component =
        host_path.substr(begin, slash == Text::npos ? Text::npos : slash - begin);
    const Text name = NameInDirectory(walked.directory.Get(), component, match_case);
    if (slash == Text::npos) {
      walked.name = name;
      walked.host_path += name;
      return walked;
    }
    walked.host_path += name + '/';
    if (!name.empty() && name != ".") {
      const int next = openat(walked.directory.Get(), name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int error = errno;
      if (next >= 0) {
        walked.directory = Descriptor(next);
      } else if (only_naming) {
        struct stat link;
        const bool followed =
            fstatat(walked.directory.Get(), name.c_str(), &link, 0) == 0 && S_ISDIR(link.st_mode);
        walked.directory = Descriptor(followed ? openat(walked.directory.Get(), name.c_str(),
                                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                               : -1);
        if (!walked.directory.Valid()) {
          walked.host_path += host_path.substr(slash + 1);
          walked.name.clear();
          return walked;
        }
      } else if (error == ELOOP || error == ENOTDIR) {  // a link, or no directory at all
        walked.directory = OpenLinkedDirectory(walked.directory.Get(), name, walked.host_path);
      } else {
        throw SystemFailure(error, "cannot open the directory", walked.host_path);
      }
    }
    begin = slash + 1;
  }
}

WalkedPath WalkDosPath(const Text& dos_path) {
  return WalkTo(WithForwardSlashes(dos_path), true);
}

// Opens a file for reading in the walked directory: links are followed, and what was
// opened must be a regular file (only that can be read again from its first byte, as
// the log's passes need; a pipe or a device would wait or never end). Opening without
// blocking keeps a named pipe from waiting for a writer before it is refused.
Descriptor OpenRegularForReading(const WalkedPath& walked, struct stat& info) {
  Descriptor file(openat(walked.directory.Get(), walked.name.c_str(),
                         O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.Valid()) {
    const int error = errno;
    throw SystemFailure(error, "cannot open", walked.host_path);
  }
  if (fstat(file.Get(), &info) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot look at", walked.host_path);
  }
  if (!S_ISREG(info.st_mode)) {
    throw RunFailure("the file " + walked.host_path + " is " + TypeOfFile(info.st_mode) +
                     ", not a regular file");
  }
  const int flags = fcntl(file.Get(), F_GETFL);
  if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot read", walked.host_path);
  }
  return file;
}

class FileReader final : public ByteSource {
 public:
  // The read goes no further than the size the file had when it was opened: lines
  // appended meanwhile wait for the next run, and a file that reports no size (as
  // those of /proc do) reads as empty rather than without end.
  explicit FileReader(const Text& dos_path) {
    const WalkedPath walked = WalkDosPath(dos_path);
    path_ = walked.host_path;
    struct stat info;
    descriptor_ = OpenRegularForReading(walked, info);
    left_ = static_cast<std::uint64_t>(info.st_size);
    RememberFileRead(info, path_);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
    if (wanted == 0) {
      return 0;
    }
    for (;;) {
      const ssize_t got = read(descriptor_.Get(), buffer, wanted);
      if (got >= 0) {
        left_ -= static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        const int error = errno;
        throw SystemFailure(error, "cannot read", path_);
      }
    }
  }

 private:
  Text path_;
  Descriptor descriptor_;
  std::uint64_t left_ = 0;
};

void WriteAll(int descriptor, const Text& bytes, const Text& what) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t put = write(descriptor, next, left);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      throw SystemFailure(error, "cannot write", what);
    }
    next += put;
    left -= static_cast<std::size_t>(put);
  }
}

// The temporary graph file being written, kept where a signal handler can remove it
// with nothing but unlinkat: a directory descriptor and a name in a fixed buffer.
volatile sig_atomic_t temporary_armed = 0;
int temporary_directory = -1;
char temporary_name[NAME_MAX + 1];

void ArmTemporary(int directory, const Text& name) {
  std::memcpy(temporary_name, name.c_str(), name.size() + 1);
  temporary_directory = directory;
  temporary_armed = 1;
}

void DisarmTemporary() {
  temporary_armed = 0;
}

// SIGINT, SIGTERM, SIGHUP: the temporary file goes, then the process ends as that
// signal would end it (the disposition was reset on entry, and the raised signal
// arrives as soon as the handler returns).
extern "C" void RemoveTemporaryAndEnd(int signal_number) {
  const int saved = errno;
  if (temporary_armed) {
    unlinkat(temporary_directory, temporary_name, 0);
  }
  raise(signal_number);
  errno = saved;
}

// Holds SIGINT, SIGTERM and SIGHUP back while the temporary file is made and noted,
// so that a signal finds it either not yet there or known to the handler.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      sigaddset(&held, signal_number);
    }
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void CatchEndingSignals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now;
    // A signal the parent ignores stays ignored (nohup, a background job).
    if (sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction caught {};
    caught.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signal_number, &caught, nullptr);
  }
}

// Where a graph file's bytes end up: the directory and name the new file is renamed
// onto, and the file it replaces, if any.
struct GraphTarget {
  WalkedPath place;
  bool replaces = false;
  struct stat old {};
};

constexpr int kMostLinksFollowed = 8;

Text DirectoryPart(const Text& host_path) {
  const std::size_t slash = host_path.rfind('/');
  return slash == Text::npos ? Text() : host_path.substr(0, slash + 1);
}

void RefuseFileRead(const struct stat& info, const Text& host_path) {
  if (const FileRead* file = FindFileRead(info)) {
    throw RunFailure("the graph file " + host_path + " is the file " + file->host_path +
                     " that korva reads");
  }
}

GraphTarget ResolveGraphTarget(WalkedPath walked, int links_followed);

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
  const int from =
      absolute ? -1 : openat(walked.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!absolute && from < 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot open the directory", DirectoryPart(walked.host_path));
  }
  return ResolveGraphTarget(WalkTo(linked, false, absolute ? Descriptor() : Descriptor(from),
                                   absolute ? Text() : DirectoryPart(walked.host_path)),
                            links_followed + 1);
}

// Decides from the file itself (opened as a path, without following a link) what a
// graph name stands for. A link is followed only when it belongs to the user korva runs
// as, the rule the kernel applies to links in shared folders.
GraphTarget ResolveGraphTarget(WalkedPath walked, int links_followed) {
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
    RefuseFileRead(info, walked.host_path);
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

// The temporary file's name: the graph's own name after a dot, then a marker an
// operator recognises, shortened where the whole would be too long for a name.
Text TemporaryName(const Text& name, unsigned number) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  Text suffix = ".korva-";
  for (int i = 0; i < 6; ++i) {
    suffix += kDigits[number % 36];
    number /= 36;
  }
  const std::size_t room = NAME_MAX - 1 - suffix.size();
  return "." + name.substr(0, room) + suffix;
}

// A graph file written whole or not at all: the bytes go to a new file beside the old
// one, which is flushed to disk, given the old file's mode and owner, and only then
// renamed over it. Unwinding to the error trap removes the new file and leaves the old
// one exactly as it was, so a caller never sees a partial graph.
class GraphWriter final : public ByteSink {
 public:
  explicit GraphWriter(const Text& dos_path)
      : target_(ResolveGraphTarget(WalkDosPath(dos_path), 0)) {
    std::mt19937 random(static_cast<unsigned>(std::time(nullptr)) ^
                        (static_cast<unsigned>(getpid()) << 16));
    const mode_t mode = target_.replaces ? S_IRUSR | S_IWUSR : 0666;
    for (int tries = 0; tries < 100 && !file_.Valid(); ++tries) {
      temporary_ = TemporaryName(target_.place.name, static_cast<unsigned>(random()));
      const EndingSignalsHeld held;
      const int made = openat(target_.place.directory.Get(), temporary_.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      const int error = errno;
      if (made >= 0) {
        file_ = Descriptor(made);
        ArmTemporary(target_.place.directory.Get(), temporary_);
      } else if (error != EEXIST) {
        throw SystemFailure(error, "cannot create the graph file", HostPath());
      }
    }
    if (!file_.Valid()) {
      throw SystemFailure(EEXIST, "cannot create the graph file", HostPath());
    }
  }
  ~GraphWriter() override {
    if (file_.Valid()) {
      file_.Close();
      unlinkat(target_.place.directory.Get(), temporary_.c_str(), 0);
    }
    DisarmTemporary();
  }
  GraphWriter(const GraphWriter&) = delete;
  GraphWriter& operator=(const GraphWriter&) = delete;

  void Write(const Text& bytes) override { WriteAll(file_.Get(), bytes, HostPath()); }

  void Close() override {
    if (fsync(file_.Get()) != 0) {
      const int error = errno;
      throw SystemFailure(error, "cannot write to disk the graph file", HostPath());
    }
    KeepOldOwnerAndMode();
    const int directory = target_.place.directory.Get();
    if (close(file_.Release()) != 0) {
      const int error = errno;
      unlinkat(directory, temporary_.c_str(), 0);
      throw SystemFailure(error, "cannot close the graph file", HostPath());
    }
    if (renameat(directory, temporary_.c_str(), directory, target_.place.name.c_str()) != 0) {
      const int error = errno;
      unlinkat(directory, temporary_.c_str(), 0);
      throw SystemFailure(error, "cannot replace the graph file", HostPath());
    }
    DisarmTemporary();
    fsync(directory);  // the rename itself to disk; not every file system can
  }

 private:
  const Text& HostPath() const { return target_.place.host_path; }

  // The owner only where the process may set it (root, or a group of its own); the
  // mode after it, since a change of owner may clear bits.
  void KeepOldOwnerAndMode() {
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
    if (fchmod(file_.Get(), old.st_mode & 07777) != 0) {
      const int error = errno;
      throw SystemFailure(error, "cannot give the old permissions to the graph file", HostPath());
    }
  }

  GraphTarget target_;
  Text temporary_;
  Descriptor file_;
};

// Whether a locale name says UTF-8: "en_US.UTF-8", "C.utf8", any case.
bool NamesUtf8(const char* locale_name) {
  Text name;
  for (const char* byte = locale_name; *byte != '\0'; ++byte) {
    name += LowerAscii(*byte);
  }
  return name.find("utf-8") != Text::npos || name.find("utf8") != Text::npos;
}

// Whether the locale's character set is UTF-8. Minimal systems often set LANG to a
// UTF-8 locale that is not installed; setlocale then fails, but the terminal still
// speaks UTF-8, so the first of LC_ALL, LC_CTYPE, LANG that is set decides. The C
// library goes back to the "C" locale afterwards, so nothing else changes.
bool LocaleSpeaksUtf8() {
  static const bool utf8 = [] {
    bool speaks_utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
      speaks_utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    } else {
      for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
          speaks_utf8 = NamesUtf8(value);
          break;
        }
      }
    }
    std::setlocale(LC_CTYPE, "C");
    return speaks_utf8;
  }();
  return utf8;
}

// Whether what korva shows must become UTF-8: only on a terminal whose locale speaks
// UTF-8. Redirected output, like the graph files, keeps its code-page-437 bytes.
bool ConsoleIsUtf8Terminal() {
  static const bool utf8_terminal = isatty(STDOUT_FILENO) && LocaleSpeaksUtf8();
  return utf8_terminal;
}

// Every descriptor korva was started with beyond standard input, output and error is
// closed when a program is started, so none reaches the interpreter.
void MarkInheritedDescriptorsCloseOnExec() {
#ifdef CLOSE_RANGE_CLOEXEC
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
    return;
  }
#endif
  const auto mark = [](int descriptor) {
    const int flags = fcntl(descriptor, F_GETFD);
    if (flags >= 0) {
      fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
    }
  };
  if (DIR* listing = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(listing)) {
      const int descriptor = std::atoi(entry->d_name);
      if (descriptor > 2 && descriptor != dirfd(listing)) {
        mark(descriptor);
      }
    }
    closedir(listing);
    return;
  }
  const long most = sysconf(_SC_OPEN_MAX);
  for (int descriptor = 3; descriptor < (most > 0 && most < 65536 ? most : 65536); ++descriptor) {
    mark(descriptor);
  }
}

// The file the C library would load for TZ (a leading colon dropped; a name without
// a leading slash is looked for under TZDIR, else the system's zone folder; no TZ is
// the system's /etc/localtime). Only a regular file is safe to hand it: a named pipe
// would keep the run waiting before its first line.
Text TimeZoneFile(const char* tz) {
  if (tz == nullptr) {
    return "/etc/localtime";
  }
  Text name = tz[0] == ':' ? tz + 1 : tz;
  if (name.empty()) {
    return tz[0] == ':' ? Text("/etc/localtime") : Text();
  }
  if (name[0] == '/') {
    return name;
  }
  const char* folder = std::getenv("TZDIR");
  return Text(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" + name;
}

Text& TimeZoneReason() {
  static Text reason;
  return reason;
}

void SettleTimeZone() {
  const char* tz = std::getenv("TZ");
  const Text file = TimeZoneFile(tz);
  struct stat info;
  if (file.empty() || stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
    return;  // a rule such as EST5EDT, or a zone file
  }
  TimeZoneReason() = "the time zone file " + file + " is " + TypeOfFile(info.st_mode) +
                     ", so the time zone is UTC";
  setenv("TZ", "UTC0", 1);
}

constexpr int kInheritedOutput = -1;

// The command interpreter, started on the graph file's host path. The path travels
// as a positional parameter, so no byte of it is ever parsed as shell syntax, and
// `cat` comes from the system's standard utility path, never from PATH (which may
// hold the board's folder). The child starts with no signal blocked and with the
// signals korva set aside at their defaults. A child not waited for (the run failed
// meanwhile) is still reaped when this goes away.
class InterpreterChild {
 public:
  InterpreterChild(const Text& interpreter, const Text& host_path, int output)
      : name_(interpreter) {
    std::vector<char*> arguments = {
        const_cast<char*>(interpreter.c_str()),        const_cast<char*>("-c"),
        const_cast<char*>("command -p cat -- \"$1\""), const_cast<char*>("korva"),
        const_cast<char*>(host_path.c_str()),          nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t restored;
    sigemptyset(&restored);
    for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGCHLD}) {
      sigaddset(&restored, signal_number);
    }
    posix_spawnattr_setsigdefault(&attributes, &restored);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != kInheritedOutput) {
      posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    }
    const int refused =
        posix_spawn(&child_, interpreter.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (refused != 0) {
      child_ = 0;
      throw SystemFailure(refused, "cannot start", interpreter);
    }
  }
  ~InterpreterChild() {
    if (child_ > 0) {
      int status = 0;
      while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  InterpreterChild(const InterpreterChild&) = delete;
  InterpreterChild& operator=(const InterpreterChild&) = delete;

  void Wait() {
    int status = 0;
    while (child_ > 0 && waitpid(child_, &status, 0) < 0) {
      if (errno != EINTR) {
        const int error = errno;
        child_ = 0;
        throw SystemFailure(error, "cannot wait for", name_);
      }
    }
    child_ = 0;
  }

  // Whether the interpreter has ended, collected if so; never waits.
  bool Ended() {
    int status = 0;
    const pid_t ended = waitpid(child_, &status, WNOHANG);
    if (ended < 0 && errno != EINTR) {
      const int error = errno;
      child_ = 0;
      throw SystemFailure(error, "cannot wait for", name_);
    }
    if (ended == child_) {
      child_ = 0;
    }
    return child_ == 0;
  }

 private:
  Text name_;
  pid_t child_ = 0;
};

// Copies up to `limit` bytes the pipe holds, converted on their way to the terminal,
// and tells whether its end was reached. Conversion is byte by byte, so a chunk may
// end anywhere.
bool CopyToConsole(int from, std::size_t limit, const Text& interpreter) {
  char buffer[4096];
  while (limit > 0) {
    const ssize_t got = read(from, buffer, std::min(sizeof buffer, limit));
    if (got == 0) {
      return true;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return false;
      }
      const int error = errno;
      throw SystemFailure(error, "cannot read the output of", interpreter);
    }
    WriteAll(STDOUT_FILENO, Cp437ToUtf8(Text(buffer, static_cast<std::size_t>(got))),
             "standard output");
    limit -= static_cast<std::size_t>(got);
  }
  return false;
}

// Everything the interpreter writes while it runs, then what is already in the pipe
// when it has ended: a process it left behind may hold the pipe open for ever, and
// the run does not wait for that.
void CopyWhileInterpreterRuns(int from, InterpreterChild& child, const Text& interpreter) {
  constexpr int kLookEveryMilliseconds = 20;
  constexpr std::size_t kMostBetweenLooks = 65536;
  const int flags = fcntl(from, F_GETFL);
  if (flags < 0 || fcntl(from, F_SETFL, flags | O_NONBLOCK) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot read the output of", interpreter);
  }
  for (;;) {
    if (child.Ended()) {
      int waiting = 0;
      if (ioctl(from, FIONREAD, &waiting) == 0 && waiting > 0) {
        CopyToConsole(from, static_cast<std::size_t>(waiting), interpreter);
      }
      return;
    }
    pollfd ready = {from, POLLIN, 0};
    if (poll(&ready, 1, kLookEveryMilliseconds) > 0 &&
        CopyToConsole(from, kMostBetweenLooks, interpreter)) {
      child.Wait();
      return;
    }
  }
}

}  // namespace

void PrepareProcess() {
  MarkInheritedDescriptorsCloseOnExec();
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file grown past the process's limit: EFBIG
  // A parent that ignores SIGCHLD (as daemons do, and it survives exec) would have the
  // interpreter's end collected by nobody, and waiting for it fail.
  signal(SIGCHLD, SIG_DFL);
  CatchEndingSignals();
  SettleTimeZone();
  tzset();
}

Text TimeZoneNote() {
  return TimeZoneReason();
}

CalendarDay TodayLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    throw RunFailure("no local date");
  }
  return CalendarDay{local.tm_mon + 1, local.tm_mday};
}

Text HostPath(const Text& dos_path) {
  return WalkTo(WithForwardSlashes(dos_path), true, Descriptor(), Text(), true).host_path;
}

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path) {
  return std::make_unique<FileReader>(dos_path);
}

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path) {
  return std::make_unique<GraphWriter>(dos_path);
}

namespace {

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class ControlFileLock final : public BoardLock {
 public:
  explicit ControlFileLock(const Text& dos_path) {
    const WalkedPath walked = WalkDosPath(dos_path);
    struct stat info;
    descriptor_ = OpenRegularForReading(walked, info);
    RememberFileRead(info, walked.host_path);
    // Polled rather than waited for, so that a run held up by another gives up in time;
    // the first looks come soon, as a run seldom holds the board for long.
    const std::int64_t give_up = MonotonicMilliseconds() + kMostBoardWaitSeconds * 1000;
    for (useconds_t pause = 1000; flock(descriptor_.Get(), LOCK_EX | LOCK_NB) != 0;
         pause = std::min<useconds_t>(pause * 2, 100 * 1000)) {
      const int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) {
        throw SystemFailure(error, "cannot lock", walked.host_path);
      }
      if (MonotonicMilliseconds() >= give_up) {
        throw BoardHeldTooLong(walked.host_path);
      }
      usleep(pause);
    }
  }

 private:
  Descriptor descriptor_;
};

}  // namespace

std::unique_ptr<BoardLock> LockBoard(const Text& control_file_dos_path) {
  return std::make_unique<ControlFileLock>(control_file_dos_path);
}

void WriteConsole(const Text& bytes) {
  WriteAll(STDOUT_FILENO, ConsoleIsUtf8Terminal() ? Cp437ToUtf8(bytes) : bytes, "standard output");
}

void ShowThroughInterpreter(const Text& dos_path) {
  const char* comspec = std::getenv("COMSPEC");
  const Text interpreter = (comspec != nullptr && *comspec != '\0') ? comspec : "/bin/sh";
  const Text host_path = HostPath(dos_path);
  if (!ConsoleIsUtf8Terminal()) {
    InterpreterChild child(interpreter, host_path, kInheritedOutput);
    child.Wait();
    return;
  }
  // The graph file holds code-page-437 bytes, so on a UTF-8 terminal the child writes
  // into a pipe and its output reaches the terminal converted.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot make a pipe for", interpreter);
  }
  Descriptor read_end(ends[0]);
  Descriptor write_end(ends[1]);
  InterpreterChild child(interpreter, host_path, write_end.Get());
  write_end.Close();
  CopyWhileInterpreterRuns(read_end.Get(), child, interpreter);
}

void ReportConsoleFailure(const Text& report) {
  WriteReasonLine(report);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    const char prompt[] = "Press Enter to end.\n";
    ssize_t ignored = write(STDERR_FILENO, prompt, sizeof prompt - 1);
    char key;
    ignored = read(STDIN_FILENO, &key, 1);
    (void)ignored;
  }
}

const char kHostLineEnd[] = "\n";

void WriteReasonLine(const Text& reason) {
  const bool utf8 = isatty(STDERR_FILENO) && LocaleSpeaksUtf8();
  const Text line = "korva: " + (utf8 ? Cp437ToUtf8(reason) : reason) + kHostLineEnd;
  const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

PathProbe ProbePath(const Text& dos_path) {
  PathProbe probe;
  probe.host_path = HostPath(dos_path);
  struct stat info;
  if (stat(probe.host_path.c_str(), &info) != 0) {
    probe.host_error = std::strerror(errno);
    return probe;
  }
  probe.kind = S_ISDIR(info.st_mode)   ? PathKind::kDirectory
               : S_ISREG(info.st_mode) ? PathKind::kRegularFile
                                       : PathKind::kOther;
  return probe;
}

}  // namespace korva
