#pragma once

// The block kernels: for each set of instructions, a sweep over blocks built for it,
// each in a file of its own (block_kernel_*.cpp); kernel_choice.cpp picks the one
// that runs.

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORVA_X86 1
#endif

namespace korva {

class LineTally;

// How far a sweep got: the blocks taken, and whether a byte 0 or 26 in the block
// after them stopped it.
struct SweptBlocks {
  std::size_t blocks;
  bool at_zero_or_end_of_file;
};

// The words whose ends a kernel marks: the day key and "ANSWER".
struct BlockNeedles {
  char key[5];
  char answer[6];
};

namespace block_sweep {

using KernelSweep = SweptBlocks(const char* bytes, std::size_t blocks, std::uint64_t position,
                                const BlockNeedles& needles, LineTally& tally);
KernelSweep SweepBytewise;
#if defined(__GNUC__)
KernelSweep SweepPortableVector;
#endif
#if defined(KORVA_X86)
KernelSweep SweepAvx2;
KernelSweep SweepAvx512;
#endif

}  // namespace block_sweep
}  // namespace korva
