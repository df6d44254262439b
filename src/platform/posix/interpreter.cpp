// Showing the graph on a POSIX host: the interpreter (COMSPEC, else /bin/sh) started
// with posix_spawn, handed a sealed copy of the bytes korva wrote as descriptor 3 and
// the graph's path as a positional parameter. On a UTF-8 terminal its output goes
// through a pipe and is converted on its way.
// Linux-only: pipe2 (the BSDs have it, macOS not), close_range with CLOSE_RANGE_CLOEXEC
// (Linux 5.11 and glibc 2.34, compiled only where the headers have it) and the listing
// of /proc/self/fd (the BSDs and macOS have /dev/fd), whose fallback, every descriptor
// up to _SC_OPEN_MAX, works anywhere. FIONREAD on a pipe is no POSIX call, but Linux,
// the BSDs and macOS all have it. The copy itself: graph_copy.cpp.

#include "platform/posix/interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/dos_path.h"
#include "platform/posix/graph_copy.h"

extern char** environ;

namespace korva {
namespace {

constexpr int kInheritedOutput = -1;

RunFailure CannotStart(int error, const Text& interpreter) {
  return SystemFailure(error, "cannot start", interpreter);
}

// What the display starts: COMSPEC when it is set and not empty, taken as a path (PATH
// is not searched), otherwise the system's shell; and the graph's host path for it.
struct Display {
  Text interpreter;
  Text host_path;
};

Display DisplayOf(const Text& dos_path) {
  const char* comspec = std::getenv("COMSPEC");
  const bool system_shell = comspec == nullptr || *comspec == '\0';
  return Display{system_shell ? "/bin/sh" : comspec, HostPath(dos_path)};
}

// The system's standard utility path (what `command -p` searches, `getconf PATH`): a
// constant of the system, so no input of korva's can name the `cat` it finds. A value
// that holds anything but the bytes of plain paths would be shell syntax, and is not
// taken.
Text StandardUtilityPath() {
  char path[256];
  const std::size_t size = confstr(_CS_PATH, path, sizeof path);
  if (size == 0 || size > sizeof path) {
    return "/bin:/usr/bin";
  }
  constexpr char kPlainPathBytes[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/:._+-";
  const Text standard(path, size - 1);
  const bool plain = !standard.empty() && standard.find_first_not_of(kPlainPathBytes) == Text::npos;
  return plain ? standard : "/bin:/usr/bin";
}

// The fixed script every interpreter is handed: the shell becomes the system's `cat`,
// found on the standard utility path and never through the PATH of the run (which may
// hold the board's folder), copying descriptor 3, the sealed copy of what korva wrote.
// `exec` takes no builtin, so `command -p` cannot say where `cat` comes from here. A
// copy of bytes needs no locale, which `cat` would otherwise load, file by file, at
// every run; what it might complain of is then in English, as korva's own reasons are.
Text ShowScript() {
  return "PATH=" + StandardUtilityPath() + " LC_ALL=C exec cat <&3 3<&-";
}
constexpr int kGraphDescriptor = 3;

// The sealed copy of the graph this run put at `dos_path`.
Descriptor GraphToShow(const Display& display, const Text& dos_path, const PlacedGraphs& placed) {
  const Text* written = placed.At(dos_path);
  if (written == nullptr) {
    throw RunFailure("the graph file " + display.host_path + " was not written by this run");
  }
  return SealedCopy(*written, display.host_path);
}

// A step of preparing the interpreter's start, whose error number (0 when it worked)
// is the failure of the start.
void Prepared(int error, const Text& interpreter) {
  if (error != 0) {
    throw SystemFailure(error, "cannot prepare the start of", interpreter);
  }
}

// What the child starts with: no signal blocked, and the signals korva set aside
// (SIGPIPE and SIGXFSZ ignored, SIGCHLD as a parent left it) at their defaults.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(const Text& interpreter) {
    Prepared(posix_spawnattr_init(&attributes_), interpreter);
    sigset_t restored;
    sigemptyset(&restored);
    for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGCHLD}) {
      sigaddset(&restored, signal_number);
    }
    sigset_t unblocked;
    sigemptyset(&unblocked);
    try {
      Prepared(posix_spawnattr_setsigdefault(&attributes_, &restored), interpreter);
      Prepared(posix_spawnattr_setsigmask(&attributes_, &unblocked), interpreter);
      Prepared(
          posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
          interpreter);
    } catch (...) {
      posix_spawnattr_destroy(&attributes_);
      throw;
    }
  }
  // Destroying what init made cannot fail.
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The descriptors the child gets in place of korva's: its standard output where korva
// converts what it shows, and descriptor 3. A copy that is descriptor 3 already is
// only kept open across the start (POSIX.1-2024, glibc 2.29).
class SpawnDescriptors {
 public:
  SpawnDescriptors(int graph, int output, const Text& interpreter) {
    Prepared(posix_spawn_file_actions_init(&actions_), interpreter);
    try {
      if (output != kInheritedOutput) {
        Prepared(posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO), interpreter);
      }
      Prepared(posix_spawn_file_actions_adddup2(&actions_, graph, kGraphDescriptor), interpreter);
    } catch (...) {
      posix_spawn_file_actions_destroy(&actions_);
      throw;
    }
  }
  // Destroying what init made cannot fail.
  ~SpawnDescriptors() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnDescriptors(const SpawnDescriptors&) = delete;
  SpawnDescriptors& operator=(const SpawnDescriptors&) = delete;

  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The command interpreter, started on the copy of the graph. The graph's host path
// travels as a positional parameter, data the script never uses, so no byte of it is
// ever parsed as shell syntax. Every interpreter, COMSPEC's too, is handed what korva
// wrote, never the file to open again by its name: another user of the graph folder
// may have renamed something over it, and the user whose old graph it replaced owns it
// and may have changed it. A child not waited for (the run failed meanwhile) is still
// reaped when this goes away.
class InterpreterChild {
 public:
  InterpreterChild(const Display& display, int graph, int output) : name_(display.interpreter) {
    const Text script = ShowScript();
    std::vector<char*> arguments = {const_cast<char*>(display.interpreter.c_str()),
                                    const_cast<char*>("-c"),
                                    const_cast<char*>(script.c_str()),
                                    const_cast<char*>("korva"),
                                    const_cast<char*>(display.host_path.c_str()),
                                    nullptr};
    const SpawnAttributes attributes(display.interpreter);
    const SpawnDescriptors descriptors(graph, output, display.interpreter);
    const int refused = posix_spawn(&child_, display.interpreter.c_str(), descriptors.Get(),
                                    attributes.Get(), arguments.data(), environ);
    if (refused != 0) {
      child_ = 0;
      throw CannotStart(refused, display.interpreter);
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

// Copies up to `limit` bytes the pipe holds to the console, converted there, and tells
// whether its end was reached. Conversion is byte by byte, so a chunk may end anywhere.
bool CopyToConsole(int from, std::size_t limit, const Text& interpreter, Console& console) {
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
    console.Write(Text(buffer, static_cast<std::size_t>(got)));
    limit -= static_cast<std::size_t>(got);
  }
  return false;
}

// Everything the interpreter writes while it runs, then what is already in the pipe
// when it has ended: a process it left behind may hold the pipe open for ever, and
// the run does not wait for that.
void CopyWhileInterpreterRuns(int from, InterpreterChild& child, const Text& interpreter,
                              Console& console) {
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
        CopyToConsole(from, static_cast<std::size_t>(waiting), interpreter, console);
      }
      return;
    }
    pollfd ready = {from, POLLIN, 0};
    if (poll(&ready, 1, kLookEveryMilliseconds) > 0 &&
        CopyToConsole(from, kMostBetweenLooks, interpreter, console)) {
      child.Wait();
      return;
    }
  }
}

}  // namespace

void MarkInheritedDescriptorsCloseOnExec() {
#ifdef CLOSE_RANGE_CLOEXEC
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
    return;
  }
#endif
  const auto mark = [](int descriptor) {
    // A descriptor that fails either call is not open, and has nothing to pass on.
    const int flags = fcntl(descriptor, F_GETFD);
    if (flags >= 0) {
      (void)fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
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

namespace {

// The shell moves a descriptor above 9 to redirect the graph's (dash does): with fewer
// than a run's worth allowed it would fail in words of its own and show nothing, so the
// start is refused with what is short.
bool TooFewDescriptorsForTheShell() {
  rlimit limit{};
  return getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
         limit.rlim_cur < static_cast<rlim_t>(kDescriptorsARunNeeds);
}

// The errno posix_spawn would give for an interpreter that cannot be started, 0 for
// one that can: execve refuses a file the effective user may not execute, and with
// EACCES anything that is no regular file. What the file holds (no program, a script
// whose own interpreter is missing) only the start itself tells. Too few descriptors
// for the shell, as above, is EMFILE.
int StartRefusal(const Text& interpreter) {
  if (TooFewDescriptorsForTheShell()) {
    return EMFILE;
  }
  if (faccessat(AT_FDCWD, interpreter.c_str(), X_OK, AT_EACCESS) != 0) {
    return errno;
  }
  struct stat info;
  if (stat(interpreter.c_str(), &info) != 0) {
    return errno;
  }
  return S_ISREG(info.st_mode) ? 0 : EACCES;
}

}  // namespace

void ShowThroughInterpreter(const Text& dos_path, const PlacedGraphs& placed, Console& console) {
  const Display display = DisplayOf(dos_path);
  const Text& interpreter = display.interpreter;
  if (TooFewDescriptorsForTheShell()) {
    throw CannotStart(EMFILE, interpreter);
  }
  const Descriptor copy = GraphToShow(display, dos_path, placed);
  const int graph = copy.Get();
  if (!console.ConvertsOutput()) {
    InterpreterChild child(display, graph, kInheritedOutput);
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
  InterpreterChild child(display, graph, write_end.Get());
  write_end.Close();
  CopyWhileInterpreterRuns(read_end.Get(), child, interpreter, console);
}

Text CheckInterpreter(const Text& dos_path) {
  const Display display = DisplayOf(dos_path);
  if (const int refused = StartRefusal(display.interpreter)) {
    throw CannotStart(refused, display.interpreter);
  }
  return display.interpreter;
}

}  // namespace korva
