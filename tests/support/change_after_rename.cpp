// Preloaded into korva by the fault tests: right after korva's first rename (the new
// graph file put in place), the user numbered in KORVA_TEST_CHANGE_AS changes the file
// KORVA_TEST_CHANGE_FILE, as the owner of an old graph, whose owner the new one takes,
// could at that very moment: it grows it to KORVA_TEST_GROW_TO bytes (holes), or writes
// KORVA_TEST_WRITE_OVER over its first bytes. The change is made by a child process of
// that user; korva itself has no such seam.

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// In the child: the file-size limit of the run lifted as far as it goes (that user's
// own limits are not korva's), then the user.
[[noreturn]] void ChangeAs(uid_t user, const char* file) {
  rlimit size{};
  bool changed = getrlimit(RLIMIT_FSIZE, &size) == 0;
  size.rlim_cur = size.rlim_max;
  changed = changed && setrlimit(RLIMIT_FSIZE, &size) == 0 && setgroups(0, nullptr) == 0 &&
            setresgid(user, user, user) == 0 && setresuid(user, user, user) == 0;
  const int opened = changed ? open(file, O_WRONLY | O_CLOEXEC) : -1;
  const char* grow_to = std::getenv("KORVA_TEST_GROW_TO");
  const char* write_over = std::getenv("KORVA_TEST_WRITE_OVER");
  if (grow_to != nullptr) {
    changed = opened >= 0 && ftruncate(opened, std::strtoll(grow_to, nullptr, 10)) == 0;
  } else if (write_over != nullptr) {
    const auto size = static_cast<ssize_t>(std::strlen(write_over));
    changed = opened >= 0 && pwrite(opened, write_over, size, 0) == size;
  }
  _exit(changed ? 0 : 1);
}

}  // namespace

extern "C" int renameat(int from_directory, const char* from, int onto_directory,
                        const char* onto) {
  using Renameat = int (*)(int, const char*, int, const char*);
  static const Renameat real = reinterpret_cast<Renameat>(dlsym(RTLD_NEXT, "renameat"));
  const int renamed = real(from_directory, from, onto_directory, onto);
  static bool done = false;
  const char* user = std::getenv("KORVA_TEST_CHANGE_AS");
  const char* file = std::getenv("KORVA_TEST_CHANGE_FILE");
  if (renamed == 0 && !done && user != nullptr && file != nullptr) {
    done = true;
    const pid_t child = fork();
    if (child == 0) {
      ChangeAs(static_cast<uid_t>(std::atoi(user)), file);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return renamed;
}
