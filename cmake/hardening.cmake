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

# The hardening Debian builds its packages with, for every ELF build (Linux and the
# cross builds): stack protector, fortified C library calls, a position-independent
# executable, and a read-only relocation table bound at start-up. Windows (PE) builds
# go without: there the same flags need libssp and the linker options mean nothing.
# Each flag is tried with the compiler in use first, so that a compiler that does
# not take one says so at configure time instead of at link time.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(korva_harden_default ON)
else()
  set(korva_harden_default OFF)
endif()
option(KORVA_HARDEN
  "Build with stack protector, _FORTIFY_SOURCE=2, PIE and full RELRO (ELF hosts)"
  ${korva_harden_default})

if(KORVA_HARDEN)
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)
  function(korva_require_compile_flag flag)
    string(MAKE_C_IDENTIFIER "korva_cxx_accepts${flag}" result)
    check_cxx_compiler_flag("${flag}" ${result})
    if(NOT ${result})
      message(FATAL_ERROR "The compiler does not accept ${flag}; configure with -DKORVA_HARDEN=OFF")
    endif()
  endfunction()
  function(korva_require_link_flag flag)
    string(MAKE_C_IDENTIFIER "korva_linker_accepts${flag}" result)
    check_linker_flag(CXX "${flag}" ${result})
    if(NOT ${result})
      message(FATAL_ERROR "The linker does not accept ${flag}; configure with -DKORVA_HARDEN=OFF")
    endif()
  endfunction()

  korva_require_compile_flag(-fstack-protector-strong)
  korva_require_compile_flag(-fPIE)
  korva_require_link_flag(-pie)
  korva_require_link_flag(LINKER:-z,relro,-z,now)
  add_compile_options(-fstack-protector-strong -fPIE)
  add_link_options(-pie LINKER:-z,relro,-z,now)
  # The C library only fortifies optimised code and warns about every other build; a
  # compiler that already defines the macro (some distributions' do) is overruled
  # rather than warned about.
  set(korva_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_options($<${korva_optimised}:-U_FORTIFY_SOURCE> $<${korva_optimised}:-D_FORTIFY_SOURCE=2>)
endif()

# A run on a small log is over in a few milliseconds, and starting a dynamically linked
# program (the loader, the libraries it maps, their relocations) is a good part of
# that. Where the toolchain links a static position-independent executable (the C
# library's rcrt1.o and libc.a), korva is one: loaded at a random address as any PIE,
# its relocations made read-only once done (RELRO, bound at start), with no loader to
# run and no library to look up. The sanitizers and libFuzzer need the dynamic loader.
option(KORVA_STATIC_PIE "Link korva as a static PIE where the toolchain can (ELF hosts)" ON)
set(korva_static_pie OFF)
if(KORVA_STATIC_PIE AND KORVA_HARDEN AND NOT KORVA_SANITIZE AND NOT KORVA_FUZZ)
  check_linker_flag(CXX -static-pie korva_linker_accepts_static_pie)
  set(korva_static_pie ${korva_linker_accepts_static_pie})
endif()
