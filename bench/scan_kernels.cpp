// Prints which block kernel korva runs on this machine, and which korva-avx2 runs (the
// benchmark's korva whose widest kernel is AVX2), each with the bytes of its vectors,
// and the widest vectors the machine has:
//
//   korva: AVX-512, 64-byte vectors
//   korva-avx2: AVX2, 32-byte vectors
//   machine: 64-byte vectors

#include <cstdio>

#include "calllog/byte_blocks.h"

namespace {

using korva::BlockKernel;

struct KernelName {
  const char* name;
  int vector_bytes;
};

KernelName NameOf(BlockKernel kernel) {
  switch (kernel) {
    case BlockKernel::kAvx512:
      return {"AVX-512", 64};
    case BlockKernel::kAvx2:
      return {"AVX2", 32};
    case BlockKernel::kPortableVector:
      return {"portable vectors", 16};
    default:
      return {"byte by byte", 1};
  }
}

int MachineVectorBytes() {
#if defined(__GNUC__) && defined(__x86_64__)
  if (__builtin_cpu_supports("avx512bw")) {
    return 64;
  }
  if (__builtin_cpu_supports("avx2")) {
    return 32;
  }
#endif
  return NameOf(korva::KernelThatRuns(BlockKernel::kWidest)).vector_bytes;
}

void Print(const char* program, BlockKernel asked) {
  const KernelName kernel = NameOf(korva::KernelThatRuns(asked));
  std::printf("%s: %s, %d-byte vectors\n", program, kernel.name, kernel.vector_bytes);
}

}  // namespace

int main() {
  Print("korva", BlockKernel::kWidest);
  Print("korva-avx2", BlockKernel::kAvx2);
  std::printf("machine: %d-byte vectors\n", MachineVectorBytes());
  return 0;
}
