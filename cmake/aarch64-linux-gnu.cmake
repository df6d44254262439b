# Builds korva for 64-bit ARM, where the portable vectors are NEON
# with Debian's cross compiler, and runs the tests under qemu-user (cmake/linux-cross.cmake):
#   cmake --preset aarch64     (or -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)

set(KORVA_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KORVA_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
