// The ending signals' handler on a POSIX host (see ending_signals.h). Nothing here is
// Linux-only; the signals only some systems have are named where they exist.
//
// This file holds the one state of korva that belongs to the whole process rather
// than to a run's host: a signal handler is called with nothing but the signal's
// number, so what it removes must be where it can find it.

#include "platform/posix/ending_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace korva {
namespace {

// The signals whose default action ends the process, but for SIGPIPE and SIGXFSZ,
// which korva ignores so that they show as failed writes; the real-time signals are
// added where they are counted.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// Signals the kernel sends for a fault of the instruction running: once the handler
// returns, the instruction runs again and faults again.
bool IsFault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL ||
         signal_number == SIGFPE || signal_number == SIGTRAP || signal_number == SIGSYS;
}

std::vector<int> EndingSignals() {
  std::vector<int> signals(std::begin(kEndingSignals), std::end(kEndingSignals));
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    signals.push_back(signal_number);
  }
#endif
  return signals;
}

// The temporary graph file being written, kept where a signal handler can remove it
// with nothing but unlinkat: a directory descriptor and a name in a fixed buffer. At
// most one is armed at a time, as a run writes one graph file at a time.
volatile sig_atomic_t temporary_armed = 0;
int temporary_directory = -1;
char temporary_name[NAME_MAX + 1];

// What each caught signal did before korva caught it, given back in the handler.
struct sigaction before_caught[NSIG];

// The temporary file goes; then the signal gets back what it did before, and meets it:
// a fault by running the faulting instruction again once the handler returns, any
// other signal raised anew, arriving as soon as the handler returns.
extern "C" void RemoveTemporaryAndGoOn(int signal_number, siginfo_t* info, void*) {
  const int saved = errno;
  // Nothing a handler could do would mend a failure of these calls, and nothing could
  // be told of it: the process is ending either way.
  if (temporary_armed) {
    (void)unlinkat(temporary_directory, temporary_name, 0);
  }
  (void)sigaction(signal_number, &before_caught[signal_number], nullptr);
  if (!IsFault(signal_number) || info == nullptr || info->si_code <= 0) {
    (void)raise(signal_number);
  }
  errno = saved;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : EndingSignals()) {
    sigaddset(&held, signal_number);
  }
  // sigprocmask fails only for a `how` it does not know.
  (void)sigprocmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  (void)sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void ArmTemporary(int directory, const Text& name) {
  std::memcpy(temporary_name, name.c_str(), name.size() + 1);
  temporary_directory = directory;
  temporary_armed = 1;
}

void DisarmTemporary() {
  temporary_armed = 0;
}

// One call a signal catches it and tells what it did before. A signal that cannot be
// caught keeps its default, which ends korva leaving the temporary file for the next
// run to remove, as SIGKILL does. A signal the parent ignores stays ignored (nohup, a
// background job): it is given back at once, and should it come in between, the
// handler gives it back itself and raises it anew, to be ignored.
void CatchEndingSignals() {
  struct sigaction caught {};
  caught.sa_sigaction = RemoveTemporaryAndGoOn;
  sigemptyset(&caught.sa_mask);
  caught.sa_flags = SA_SIGINFO | SA_RESTART;
  for (const int signal_number : EndingSignals()) {
    struct sigaction& before = before_caught[signal_number];
    if (sigaction(signal_number, &caught, &before) == 0 && before.sa_handler == SIG_IGN) {
      // Giving back what the same call has just read cannot fail.
      (void)sigaction(signal_number, &before, nullptr);
    }
  }
}

}  // namespace korva
