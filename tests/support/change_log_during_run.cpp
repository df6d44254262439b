// Preloaded into korva by the log-change tests: changes the call log once, at the
// moment a board could. KORVA_TEST_CHANGE_LOG holds the moment and the change:
// - "reading": just before korva first reads the log (read or pread), which it then
//   has open;
// - "read": just after korva closes the log it has read, before it opens it again;
// - "append": a line of today is appended;
// - "cut": the log is cut to KORVA_TEST_LOG_BYTES bytes;
// - "rename": the file KORVA_TEST_LOG_OTHER is renamed over the log;
// - "rewrite": the log is emptied and given that file's bytes, in place.
// KORVA_TEST_LOG is the log's path. korva itself has no such seam.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Read = ssize_t (*)(int, void*, size_t);
using ReadAt = ssize_t (*)(int, void*, size_t, off_t);
using Close = int (*)(int);

Read RealRead() {
  static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  return real;
}

// With 64-bit file offsets on a 32-bit host, korva's pread is the C library's pread64,
// and so is the one defined here; a host without that name has only pread.
ReadAt RealReadAt() {
  static const ReadAt real = [] {
    void* const large = dlsym(RTLD_NEXT, "pread64");
    return reinterpret_cast<ReadAt>(large != nullptr ? large : dlsym(RTLD_NEXT, "pread"));
  }();
  return real;
}

Close RealClose() {
  static const Close real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  return real;
}

bool changed = false;
bool log_read = false;

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool WantedAt(const char* moment) {
  return !changed && Setting("KORVA_TEST_CHANGE_LOG").rfind(moment, 0) == 0;
}

// Whether the descriptor reads the file that the log's name names now.
bool IsTheLog(int descriptor) {
  struct stat opened {};
  struct stat named {};
  return fstat(descriptor, &opened) == 0 && stat(Setting("KORVA_TEST_LOG").c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::string BytesOf(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(file);
  }
  return bytes;
}

void WriteTo(const std::string& path, int flags, const std::string& bytes) {
  const int descriptor = open(path.c_str(), O_WRONLY | flags);
  if (descriptor < 0 ||
      write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  RealClose()(descriptor);
}

void ChangeTheLog() {
  changed = true;
  const std::string setting = Setting("KORVA_TEST_CHANGE_LOG");
  const std::string change = setting.substr(setting.find(' ') + 1);
  const std::string log = Setting("KORVA_TEST_LOG");
  const std::string other = Setting("KORVA_TEST_LOG_OTHER");
  bool done = true;
  if (change == "append") {
    WriteTo(log, O_APPEND, Setting("KORVA_TEST_APPENDED"));
  } else if (change == "cut") {
    done = truncate(log.c_str(), std::atol(Setting("KORVA_TEST_LOG_BYTES").c_str())) == 0;
  } else if (change == "rename") {
    done = rename(other.c_str(), log.c_str()) == 0;
  } else if (change == "rewrite") {
    WriteTo(log, O_TRUNC, BytesOf(other));
  } else {
    done = false;
  }
  if (!done) {
    std::abort();
  }
}

}  // namespace

// Before korva reads the log, at the moment the change is wanted.
void BeforeReading(int descriptor) {
  if (!changed && IsTheLog(descriptor)) {
    if (WantedAt("reading")) {
      ChangeTheLog();
    }
    log_read = true;
  }
}

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  BeforeReading(descriptor);
  return RealRead()(descriptor, buffer, size);
}

extern "C" ssize_t pread(int descriptor, void* buffer, size_t size, off_t offset) {
  BeforeReading(descriptor);
  return RealReadAt()(descriptor, buffer, size, offset);
}

extern "C" int close(int descriptor) {
  const bool the_log_read = log_read && !changed && IsTheLog(descriptor);
  const int closed = RealClose()(descriptor);
  if (the_log_read && WantedAt("read")) {
    ChangeTheLog();
  }
  return closed;
}
