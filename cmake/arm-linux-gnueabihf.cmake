# Builds korva for 32-bit ARM with hardware floating point (32-bit size_t; Debian's
# baseline has no NEON, so the portable vectors become plain code)
# with Debian's cross compiler, and runs the tests under qemu-user (cmake/linux-cross.cmake):
#   cmake --preset armhf     (or -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake)

set(KORVA_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KORVA_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
