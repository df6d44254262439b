# Builds korva for 64-bit IBM Z, big-endian (Debian's baseline has no vector unit)
# with Debian's cross compiler, and runs the tests under qemu-user (cmake/linux-cross.cmake):
#   cmake --preset s390x     (or -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake)

set(KORVA_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KORVA_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
