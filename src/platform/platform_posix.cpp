// The POSIX host: paths with "/" and letter-case matching, file descriptors, the
// local clock, /bin/sh (or COMSPEC) for showing the graph, and the UTF-8 view of a
// terminal.

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform.h"
#include "text/cp437_to_utf8.h"
#include "text/run_failure.h"

extern char** environ;

namespace korva {
namespace {

RunFailure SystemFailure(const Text& what, const Text& path) {
  return RunFailure(what + " " + path + ": " + std::strerror(errno));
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

bool Exists(const Text& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry of `directory` that equals `name` but for ASCII letter case; the first in
// byte order when there are several, `name` itself when there is none.
Text EntryMatchingCase(const Text& directory, const Text& name) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) {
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

Text WithForwardSlashes(Text path) {
  for (char& byte : path) {
    if (byte == '\\') {
      byte = '/';
    }
  }
  return path;
}

// Puts the descriptor back into blocking mode after an open that must not wait.
bool Blocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

class FileReader final : public ByteSource {
 public:
  // Only a regular file can be read again from its first byte, as the log's three
  // passes need; a named pipe or a device (/dev/zero) would wait or never end. Opening
  // without blocking keeps a named pipe from waiting for a writer before it is refused.
  explicit FileReader(const Text& host_path) : path_(host_path) {
    descriptor_ = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0) {
      throw SystemFailure("cannot open", path_);
    }
    struct stat info;
    if (fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode) || !Blocking(descriptor_)) {
      close(descriptor_);
      throw RunFailure("not a regular file: " + path_);
    }
  }
  ~FileReader() override { close(descriptor_); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = read(descriptor_, buffer, size);
      if (got >= 0) {
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        throw SystemFailure("cannot read", path_);
      }
    }
  }

 private:
  Text path_;
  int descriptor_ = -1;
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
      throw SystemFailure("cannot write", what);
    }
    next += put;
    left -= static_cast<std::size_t>(put);
  }
}

class FileWriter final : public ByteSink {
 public:
  // A named pipe would wait for a reader when opened, and then for a writer when the
  // interpreter shows it: opened without blocking it fails at once, and is refused when
  // something reads it. Devices stay writable (/dev/null; /dev/full fails its writes).
  explicit FileWriter(const Text& host_path) : path_(host_path) {
    descriptor_ =
        open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor_ < 0) {
      throw SystemFailure("cannot create", path_);
    }
    struct stat info;
    if (fstat(descriptor_, &info) != 0 || S_ISFIFO(info.st_mode) || !Blocking(descriptor_)) {
      close(descriptor_);
      throw RunFailure("not a file for a graph: " + path_);
    }
  }
  // Unwinding to the error trap lands here: what was written stays in the file.
  ~FileWriter() override {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void Write(const Text& bytes) override { WriteAll(descriptor_, bytes, path_); }

  void Close() override {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) {
      throw SystemFailure("cannot close", path_);
    }
  }

 private:
  Text path_;
  int descriptor_ = -1;
};

// Whether what korva shows must become UTF-8: only on a terminal whose locale speaks
// UTF-8. Redirected output, like the graph files, keeps its code-page-437 bytes. The
// C library goes back to the "C" locale afterwards, so nothing else changes.
bool ConsoleIsUtf8Terminal() {
  static const bool utf8_terminal = [] {
    if (!isatty(STDOUT_FILENO)) {
      return false;
    }
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
      utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }
    std::setlocale(LC_CTYPE, "C");
    return utf8;
  }();
  return utf8_terminal;
}

// One owned file descriptor; closing it twice is prevented.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return descriptor_; }
  void Close() {
    if (descriptor_ >= 0) {
      close(descriptor_);
      descriptor_ = -1;
    }
  }

 private:
  int descriptor_;
};

constexpr int kInheritedOutput = -1;

// The command interpreter, started on the graph file's host path. The path travels
// as a positional parameter, so no byte of it is ever parsed as shell syntax. A child
// not waited for (the run failed meanwhile) is still reaped when this goes away.
class InterpreterChild {
 public:
  InterpreterChild(const Text& interpreter, const Text& host_path, int output)
      : name_(interpreter) {
    std::vector<char*> arguments = {
        const_cast<char*>(interpreter.c_str()),  const_cast<char*>("-c"),
        const_cast<char*>("exec cat -- \"$1\""), const_cast<char*>("korva"),
        const_cast<char*>(host_path.c_str()),    nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t restored;
    sigemptyset(&restored);
    sigaddset(&restored, SIGPIPE);
    sigaddset(&restored, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &restored);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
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
      errno = refused;
      throw SystemFailure("cannot start", interpreter);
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
    const pid_t child = child_;
    child_ = 0;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        throw SystemFailure("cannot wait for", name_);
      }
    }
  }

 private:
  Text name_;
  pid_t child_ = 0;
};

// Everything the child writes, converted on its way to the terminal. Conversion is
// byte by byte, so a chunk may end anywhere.
void CopyToConsole(int from, const Text& interpreter) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) {
      return;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw SystemFailure("cannot read the output of", interpreter);
    }
    WriteAll(STDOUT_FILENO, Cp437ToUtf8(Text(buffer, static_cast<std::size_t>(got))),
             "standard output");
  }
}

}  // namespace

void PrepareProcess() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file grown past the process's limit: EFBIG
  tzset();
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
  const Text spelled = WithForwardSlashes(dos_path);
  Text resolved;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = spelled.find('/', start);
    const Text component = spelled.substr(start, slash == Text::npos ? Text::npos : slash - start);
    const bool ordinary = !component.empty() && component != "." && component != "..";
    if (ordinary && !Exists(resolved + component)) {
      resolved += EntryMatchingCase(resolved, component);
    } else {
      resolved += component;
    }
    if (slash == Text::npos) {
      return resolved;
    }
    resolved += '/';
    start = slash + 1;
  }
}

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path) {
  return std::make_unique<FileReader>(HostPath(dos_path));
}

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path) {
  return std::make_unique<FileWriter>(HostPath(dos_path));
}

namespace {

class ControlFileLock final : public BoardLock {
 public:
  explicit ControlFileLock(const Text& host_path) : path_(host_path) {
    descriptor_ = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0) {
      throw SystemFailure("cannot open", path_);
    }
    // Polled rather than waited for, so that a run held up by another gives up in time.
    constexpr int kTries = 600;
    for (int tried = 0; flock(descriptor_, LOCK_EX | LOCK_NB) != 0; ++tried) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || tried == kTries) {
        const RunFailure failure = errno == EWOULDBLOCK
                                       ? RunFailure("another run holds the board (" + path_ +
                                                    " locked) for more than 60 seconds")
                                       : SystemFailure("cannot lock", path_);
        close(descriptor_);
        throw failure;
      }
      usleep(100 * 1000);
    }
  }
  ~ControlFileLock() override { close(descriptor_); }
  ControlFileLock(const ControlFileLock&) = delete;
  ControlFileLock& operator=(const ControlFileLock&) = delete;

 private:
  Text path_;
  int descriptor_ = -1;
};

}  // namespace

std::unique_ptr<BoardLock> LockBoard(const Text& control_file_dos_path) {
  return std::make_unique<ControlFileLock>(HostPath(control_file_dos_path));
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
    throw SystemFailure("cannot make a pipe for", interpreter);
  }
  Descriptor write_end(ends[1]);
  InterpreterChild child(interpreter, host_path, write_end.Get());
  write_end.Close();
  {
    Descriptor read_end(ends[0]);
    CopyToConsole(read_end.Get(), interpreter);
  }
  child.Wait();
}

void ReportConsoleFailure(const Text& report) {
  const Text line = "korva: " + report + "\n";
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    const char prompt[] = "Press Enter to end.\n";
    ignored = write(STDERR_FILENO, prompt, sizeof prompt - 1);
    char key;
    ignored = read(STDIN_FILENO, &key, 1);
  }
  (void)ignored;
}

}  // namespace korva
