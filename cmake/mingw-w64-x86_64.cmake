# Cross-compiles korva for 64-bit Windows with Debian's mingw-w64 and runs the tests
# under Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The -posix compilers: the default win32 thread model of GCC 12 has no std::mutex,
# and GoogleTest needs it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C++ runtime, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and test discovery run every Windows program through Wine, started with the
# address-space layout randomised off (setarch -R, for Wine and what it starts only):
# otherwise a randomly placed mapping now and then takes the fixed address of Wine's
# shared user data, and that program dies at once without a word.
find_program(KORVA_WINE NAMES wine wine64)
find_program(KORVA_SETARCH NAMES setarch)
if(KORVA_WINE AND KORVA_SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVA_SETARCH} -R ${KORVA_WINE})
elseif(KORVA_WINE)
  message(STATUS "No setarch found: Wine runs the tests with address randomisation on")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVA_WINE})
else()
  message(STATUS "No Wine found: the tests build, but CTest cannot run them here")
endif()
