// Which block kernel runs. The benchmark builds a second korva from this file with
// KORVA_WIDEST_KERNEL_AVX2 defined, which never goes past AVX2, so that on a machine
// with AVX-512 both kernels are timed in one run; nothing an operator's run is given
// chooses a kernel.

#include "calllog/block_kernels.h"
#include "calllog/byte_blocks.h"

namespace korva {
namespace {

#if defined(KORVA_WIDEST_KERNEL_AVX2)
constexpr bool kAvx512Built = false;
#else
constexpr bool kAvx512Built = true;
#endif

#if defined(KORVA_X86)
bool MachineHasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("lzcnt");
}

bool MachineHasAvx512() {
  return kAvx512Built && MachineHasAvx2() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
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
