// The life of a window's own thread as the game's thread sees it: the thread opens the
// window, reports it open (or that it failed), runs it, and reports when it has finished.
// Shared by the windows of every system.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class WindowThread {
 public:
  enum class Phase { Opening, Open, Failed, Finished };

  // Starts `run` on a thread of its own, in the Opening phase. False when no thread can be
  // started.
  bool Start(std::function<void()> run);

  // Reports the window's phase; the window's thread.
  void Set(Phase phase);

  // Waits until the window has opened or failed, or until `give_up` says so; it is asked
  // every 10 ms, since a thread stuck in a server that does not answer reports nothing.
  // Returns the phase reached.
  Phase AwaitOpened(const std::function<bool()>& give_up);

  // Waits for the thread to finish, for `patience` at most and while `give_up` says no,
  // and joins it. A thread that has not finished by then is left to the end of the process
  // (LeftRunning), since it may never finish: parked in a broken connection for good.
  void End(std::chrono::seconds patience, const std::function<bool()>& give_up);

  bool Running() const { return thread_.joinable(); }
  bool LeftRunning() const { return left_running_; }

 private:
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  Phase phase_ = Phase::Finished;
  bool left_running_ = false;
};
