# Hardening builds, both off by default.
#   KORVA_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer; every finding stops
#                   the program (gcc or clang).
#   KORVA_FUZZ      coverage instrumentation for libFuzzer (clang only): the fuzz targets
#                   in fuzz/ then link libFuzzer instead of their corpus replayer.
option(KORVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KORVA_FUZZ "Build the fuzz targets for libFuzzer (clang only)" OFF)

if(KORVA_SANITIZE)
  # gcc leaves float-cast-overflow out of "undefined"; clang has it in already.
  set(korva_sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  # The assertions stay in, whatever the build type: they are what such a build is for.
  add_compile_options(${korva_sanitizers} -fno-omit-frame-pointer -g -UNDEBUG)
  add_link_options(${korva_sanitizers})
endif()

if(KORVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVA_FUZZ needs clang, whose libFuzzer drives the fuzz targets")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link -UNDEBUG)
endif()
