// Preloaded into korva by the fault tests: memfd_create fails as on a kernel that has
// none (ENOSYS), so that korva shows its graph the way a host without sealed memory
// files does. korva itself has no such seam.

#include <cerrno>

extern "C" int memfd_create(const char*, unsigned int) {
  errno = ENOSYS;
  return -1;
}
