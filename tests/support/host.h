#pragma once

// The few end-to-end cases whose rules belong to one kind of host are marked with the
// hosts they hold on; every other case expects the same bytes everywhere.

#include <string>

namespace korva::testing {

enum class Hosts { kBoth, kPosixOnly, kWindowsOnly };

#ifdef _WIN32
inline constexpr bool kWindowsHost = true;
#else
inline constexpr bool kWindowsHost = false;
#endif

// How korva ends the lines it writes to standard error and its own lines of --help.
inline const std::string kHostLineEnd = kWindowsHost ? "\r\n" : "\n";

// True when the tests start a korva built for another processor through qemu-user.
// qemu-user runs the child of glibc's posix_spawn as a plain fork, so a failed exec of
// the interpreter cannot be reported back: korva sees a child that ended with 127.
// The rows that need that report are skipped there; real hardware runs them.
#ifdef KORVA_UNDER_EMULATOR
inline constexpr bool kUnderUserModeEmulator = true;
#else
inline constexpr bool kUnderUserModeEmulator = false;
#endif
inline constexpr char kEmulatorHidesSpawnFailure[] =
    "qemu-user cannot report a failed exec of posix_spawn's child";
// qemu-user's -L (the target's own C library) also makes it take the directory "/"
// from that library root, so a path walked from "/" (such as /dev/zero) is not the
// host's there. Those rows are skipped under the emulator; real hardware runs them.
inline constexpr char kEmulatorHangsForkingThreads[] =
    "qemu-user can hang a program that starts processes while another of its threads runs";

// True where korva and the tests are built with AddressSanitizer (KORVA_SANITIZE),
// whose runtime opens descriptors of its own (a pipe, to learn whether memory may be
// read): held to a few descriptors, korva meets the sanitizer's faults, not its own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

constexpr bool RunsHere(Hosts hosts) {
  return hosts == Hosts::kBoth || (hosts == Hosts::kWindowsOnly) == kWindowsHost;
}

}  // namespace korva::testing
