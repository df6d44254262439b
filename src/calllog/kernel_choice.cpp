// Which block kernel runs. The benchmark builds a second korva from this file with
// KORVA_WIDEST_KERNEL_AVX2 defined, which never goes past AVX2, so that on a machine
// with AVX-512 both kernels are timed in one run; nothing an operator's run is given
// chooses a kernel.

#include "calllog/byte_blocks.h"

#if defined(KORVA_X86)
#include <cpuid.h>
#endif

namespace korva {
namespace {

#if defined(KORVA_WIDEST_KERNEL_AVX2)
constexpr bool kAvx512Built = false;
#else
constexpr bool kAvx512Built = true;
#endif

#if defined(KORVA_X86)
// LZCNT, which not every compiler's __builtin_cpu_supports can name: the bit that
// CPUID's extended leaf 1 sets in ECX for it (AMD calls it ABM).
bool MachineHasLzcnt() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
}

bool MachineHasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
         __builtin_cpu_supports("bmi") && MachineHasLzcnt();
}

bool MachineHasAvx512() {
  return kAvx512Built && MachineHasAvx2() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
}
#endif

}  // namespace

BlockKernel KernelThatRuns(BlockKernel asked) {
  using Kernel = BlockKernel;
#if defined(KORVA_X86)
  if ((asked == Kernel::kWidest || asked == Kernel::kAvx512) && MachineHasAvx512()) {
    return Kernel::kAvx512;
  }
  if (asked != Kernel::kPortableVector && asked != Kernel::kBytewise && MachineHasAvx2()) {
    return Kernel::kAvx2;
  }
#endif
#if defined(__GNUC__)
  if (asked != Kernel::kBytewise) {
    return Kernel::kPortableVector;
  }
#endif
  (void)asked;
  return Kernel::kBytewise;
}

block_sweep::KernelSweep* SweepOf(BlockKernel asked) {
  switch (KernelThatRuns(asked)) {
#if defined(KORVA_X86)
    case BlockKernel::kAvx512:
      return &block_sweep::SweepAvx512;
    case BlockKernel::kAvx2:
      return &block_sweep::SweepAvx2;
#endif
#if defined(__GNUC__)
    case BlockKernel::kPortableVector:
      return &block_sweep::SweepPortableVector;
#endif
    default:
      return &block_sweep::SweepBytewise;
  }
}

}  // namespace korva
