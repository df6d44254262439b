# Shared by the Linux cross toolchains (aarch64-linux-gnu.cmake and its siblings): Debian's
# cross compilers for KORVA_CROSS_TRIPLET, and every target program run under qemu-user
# with the target's own libraries, which Debian's cross packages put in /usr/TRIPLET.
# Each toolchain file sets KORVA_CROSS_TRIPLET, CMAKE_SYSTEM_PROCESSOR and KORVA_QEMU_NAME
# and then includes this one.

set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${KORVA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KORVA_CROSS_TRIPLET}-g++)

set(KORVA_CROSS_ROOT /usr/${KORVA_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${KORVA_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest, test discovery and the tests that start korva run every target program through
# qemu-user; -L makes it load the target's C library instead of the build host's.
find_program(KORVA_QEMU NAMES ${KORVA_QEMU_NAME} ${KORVA_QEMU_NAME}-static)
if(KORVA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVA_QEMU} -L ${KORVA_CROSS_ROOT})
else()
  message(STATUS "No ${KORVA_QEMU_NAME} found: the tests build, but CTest cannot run them here")
endif()
