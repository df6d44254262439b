// Preloaded into korva by the fault tests: the first fsync (the graph file's bytes are
// all written, the file not yet renamed) raises the signal numbered in
// KORVA_TEST_RAISE_AT_FSYNC, as if the operator pressed Ctrl-C or the system shut down
// at that very moment. korva itself has no such seam.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int descriptor) {
  if (const char* number = std::getenv("KORVA_TEST_RAISE_AT_FSYNC")) {
    raise(std::atoi(number));
  }
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  return real(descriptor);
}
