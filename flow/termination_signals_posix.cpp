#include <pthread.h>

#include <csignal>
#include <system_error>
#include <thread>

#include "display/key_queue.h"
#include "flow/termination_signals.h"

namespace {

// The termination signals the run takes. One ignored on entry stays ignored, as its
// starter asked: nohup ignores SIGHUP, and a shell ignores SIGINT (and SIGQUIT, which the
// game leaves alone anyway) in its background jobs. Blocked, it would reach sigwait.
sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, signal_number);
  }
  return signals;
}

bool IsEmpty(const sigset_t& signals) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&signals, signal_number)) return false;
  }
  return true;
}

// Takes the termination signals for good: the first requests the close, a second one
// ends the process the way that signal does by default.
void TakeSignals(sigset_t signals) {
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0) {
  }
  RequestClose();
  while (sigwait(&signals, &signal_number) != 0) {
  }
  std::signal(signal_number, SIG_DFL);
  sigset_t this_one;
  sigemptyset(&this_one);
  sigaddset(&this_one, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &this_one, nullptr);
  raise(signal_number);
}

}  // namespace

void EndRunOnTerminationSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t signals = TerminationSignals();
  if (IsEmpty(signals)) return;
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    // A handler cannot wake a condition variable; a thread that takes the signals can.
    std::thread(TakeSignals, signals).detach();
  } catch (const std::system_error&) {
    // Without the thread the signals stay as they were, and end the run at once.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  }
}
