// The window services over the headless backend: the retrace wait and a lost display.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display/key_queue.h"
#include "display/platform/sdl_window.h"
#include "tests/support/display_fixture.h"

namespace {

using namespace std::chrono_literals;

using WindowTest = DisplayTest;

TEST_F(WindowTest, WaitVSyncAwaitsTheBackendsRetraceAndNothingMore) {
  int retraces = 0;
  window_->on_retrace = [&] { ++retraces; };
  EXPECT_EQ(WaitVSync(), 0);
  EXPECT_EQ(retraces, 1);
  EXPECT_TRUE(window_->frames_slept.empty());
}

TEST_F(WindowTest, WithoutARetraceWaitVSyncSleepsOneFrame) {
  struct Case {
    double refresh_rate;
    std::chrono::microseconds sleep;
  };
  const Case cases[] = {
      {0, 16000us},    // no rate given: 16 ms
      {100, 10000us},  // one frame at 100 Hz
      {59.94, 16683us},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh_rate);
    window_->refresh_rate = c.refresh_rate;
    window_->frames_slept.clear();
    EXPECT_EQ(WaitVSync(), 0);
    EXPECT_EQ(window_->frames_slept, std::vector{c.sleep});
  }
}

TEST_F(WindowTest, ALostDisplayEndsEveryWaitWithALastingCloseRequest) {
  int retraces = 0;
  window_->on_retrace = [&] { ++retraces; };
  PushKey('s');
  DisplayLost();
  EXPECT_TRUE(DisplayWasLost());
  EXPECT_EQ(WaitVSync(), 0);
  EXPECT_EQ(retraces, 0);
  EXPECT_TRUE(window_->frames_slept.empty());
  EXPECT_EQ(PollKey(), "\xFFk");
  EXPECT_EQ(WaitKey(), CloseRequest);
  SleepUntilKey();
  EXPECT_TRUE(WaitForKey());
  EXPECT_EQ(PollKey(), "\xFFk");

  // A window opened again starts on a display that is there.
  CloseWindow();
  ClearKeys();
  ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
  EXPECT_FALSE(DisplayWasLost());
  EXPECT_EQ(PollKey(), "");
}

// Every key wait sleeps until the close request comes from another thread, however long.
TEST_F(WindowTest, ACloseRequestFromAnotherThreadWakesEveryWait) {
  const std::function<void()> waits[] = {
      [] { EXPECT_EQ(WaitKey(), CloseRequest); },
      [] { SleepUntilKey(); },
      [] { EXPECT_TRUE(WaitForKey()); },
  };
  for (const auto& wait : waits) {
    ClearKeys();
    std::atomic<bool> requested{false};
    std::thread closer([&] {
      std::this_thread::sleep_for(50ms);
      requested = true;
      RequestClose();
    });
    wait();
    EXPECT_TRUE(requested) << "the wait ended before the close request";
    closer.join();
  }
}

// A backend whose thread may still run is kept, not destroyed, when another takes its place.
TEST_F(WindowTest, ABackendWithAThreadLeftRunningIsNeverDestroyed) {
  for (const bool left_running : {false, true}) {
    SCOPED_TRACE(left_running);
    bool destroyed = false;
    window_->thread_left_running = left_running;
    window_->on_destroyed = [&] { destroyed = true; };
    window_ = &UseHeadlessWindow();
    EXPECT_EQ(destroyed, !left_running);
  }
}

}  // namespace
