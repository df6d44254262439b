// The ending signals' handler on a POSIX host (see ending_signals_posix.h). Nothing
// here is Linux-only.

#include "platform/ending_signals_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace korva {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary graph file being written, kept where a signal handler can remove it
// with nothing but unlinkat: a directory descriptor and a name in a fixed buffer.
volatile sig_atomic_t temporary_armed = 0;
int temporary_directory = -1;
char temporary_name[NAME_MAX + 1];

// The temporary file goes, then the process ends as that signal would end it (the
// disposition was reset on entry, and the raised signal arrives as soon as the handler
// returns).
extern "C" void RemoveTemporaryAndEnd(int signal_number) {
  const int saved = errno;
  if (temporary_armed) {
    unlinkat(temporary_directory, temporary_name, 0);
  }
  raise(signal_number);
  errno = saved;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kEndingSignals) {
    sigaddset(&held, signal_number);
  }
  sigprocmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void ArmTemporary(int directory, const Text& name) {
  std::memcpy(temporary_name, name.c_str(), name.size() + 1);
  temporary_directory = directory;
  temporary_armed = 1;
}

void DisarmTemporary() {
  temporary_armed = 0;
}

void CatchEndingSignals() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction now;
    // A signal the parent ignores stays ignored (nohup, a background job).
    if (sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction caught {};
    caught.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signal_number, &caught, nullptr);
  }
}

}  // namespace korva
