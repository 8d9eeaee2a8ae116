/*
 * Runs a window's code on a thread of its own and lets another thread follow it through one phase
 * value, guarded by a mutex and announced on a condition variable. Start sets Opening before the
 * thread exists, the window's thread reports through Set, and AwaitOpened and End wait on that
 * phase. Both wait in 10 ms slices, so `give_up` is asked even when nothing is reported.
 */
#include "display/platform/window_thread.h"

#include <system_error>

bool WindowThread::Start(std::function<void()> run) {
  // Set first, so that AwaitOpened, called right after, never mistakes the default Finished for an
  // end.
  Set(Phase::Opening);
  try {
    thread_ = std::thread(std::move(run));
  } catch (const std::system_error&) {
    Set(Phase::Failed);
    return false;
  }
  return true;
}

void WindowThread::Set(Phase phase) {
  std::lock_guard guard(lock_);
  phase_ = phase;
  changed_.notify_all();
}

WindowThread::Phase WindowThread::AwaitOpened(const std::function<bool()>& give_up) {
  std::unique_lock guard(lock_);
  while (!changed_.wait_for(guard, std::chrono::milliseconds(10),
                            [&] { return phase_ != Phase::Opening; })) {
    if (give_up()) break;
  }
  return phase_;
}

void WindowThread::End(std::chrono::seconds patience, const std::function<bool()>& give_up) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::unique_lock guard(lock_);
  const auto finished = [&] { return phase_ == Phase::Failed || phase_ == Phase::Finished; };
  while (!finished() && !give_up() && std::chrono::steady_clock::now() < deadline) {
    // Polled: a parked thread reports nothing.
    changed_.wait_for(guard, std::chrono::milliseconds(10));
  }
  const bool ended = finished();
  // Released before joining, since the thread's last Set needs this lock; joining while holding it
  // could deadlock.
  guard.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
    left_running_ = true;
  }
}
