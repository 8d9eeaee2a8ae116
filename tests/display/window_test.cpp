// The window services over the headless backend: the retrace wait and a lost display.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "display/key_queue.h"
#include "tests/support/display_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WindowTest : public DisplayTest {
 protected:
  // How long WaitVSync blocks.
  static Clock::duration TimeWaitVSync() {
    const auto start = Clock::now();
    EXPECT_EQ(WaitVSync(), 0);
    return Clock::now() - start;
  }
};

TEST_F(WindowTest, WaitVSyncAwaitsTheBackendsRetraceAndNothingMore) {
  int retraces = 0;
  window_->on_retrace = [&] { ++retraces; };
  EXPECT_LT(TimeWaitVSync(), 5ms);
  EXPECT_EQ(retraces, 1);
}

TEST_F(WindowTest, WithoutARetraceWaitVSyncSleepsOneFrame) {
  struct Case {
    double refresh_rate;
    Clock::duration at_least, below;
  };
  const Case cases[] = {
      {0, 16ms, 30ms},    // no rate given: 16 ms
      {100, 10ms, 16ms},  // one frame at 100 Hz
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh_rate);
    window_->refresh_rate = c.refresh_rate;
    const Clock::duration took = TimeWaitVSync();
    EXPECT_GE(took, c.at_least);
    EXPECT_LT(took, c.below);
  }
}

TEST_F(WindowTest, ALostDisplayEndsEveryWaitWithALastingCloseRequest) {
  int retraces = 0;
  window_->on_retrace = [&] { ++retraces; };
  PushKey('s');
  DisplayLost();
  EXPECT_TRUE(DisplayWasLost());
  EXPECT_LT(TimeWaitVSync(), 5ms);
  EXPECT_EQ(retraces, 0);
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
    std::thread closer([] {
      std::this_thread::sleep_for(50ms);
      RequestClose();
    });
    const auto start = Clock::now();
    wait();
    EXPECT_GE(Clock::now() - start, 50ms);
    closer.join();
  }
}

}  // namespace
