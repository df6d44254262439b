// Preloaded into korva by the fault tests: right after korva's first rename (the new
// graph file put in place), the file KORVA_TEST_RENAME_FROM is renamed over
// KORVA_TEST_RENAME_ONTO, as a user who may write the graph folder could do at that
// very moment. korva itself has no such seam.

#include <dlfcn.h>
#include <stdio.h>

#include <cstdlib>

extern "C" int renameat(int from_directory, const char* from, int onto_directory,
                        const char* onto) {
  using Renameat = int (*)(int, const char*, int, const char*);
  static const Renameat real = reinterpret_cast<Renameat>(dlsym(RTLD_NEXT, "renameat"));
  const int renamed = real(from_directory, from, onto_directory, onto);
  static bool done = false;
  const char* planted = std::getenv("KORVA_TEST_RENAME_FROM");
  const char* graph = std::getenv("KORVA_TEST_RENAME_ONTO");
  if (renamed == 0 && !done && planted != nullptr && graph != nullptr) {
    done = true;
    rename(planted, graph);
  }
  return renamed;
}
