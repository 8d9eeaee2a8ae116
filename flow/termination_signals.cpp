#include "flow/termination_signals.h"

#include <pthread.h>

#include <csignal>
#include <system_error>
#include <thread>

#include "display/key_queue.h"

namespace {

sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal_number);
  return signals;
}

}  // namespace

void EndRunOnTerminationSignals() {
  const sigset_t signals = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    // A handler cannot wake a condition variable; a thread that takes the signals can.
    std::thread([signals] {
      int signal_number = 0;
      while (sigwait(&signals, &signal_number) != 0) {
      }
      RequestClose();
    }).detach();
  } catch (const std::system_error&) {
    // Without the thread the signals stay blocked, and the close button still ends the run.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  }
}
