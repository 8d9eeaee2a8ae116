// The retrace wait on X servers of the test's own, told by the display's own counter.
#include "display/platform/x11_retrace.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/pages.h"
#include "display/platform/sdl_window.h"
#include "tests/support/retrace_recorder.h"
#include "tests/support/x_tools.h"

namespace {

using namespace std::chrono_literals;

// What a run of waits came to, by the display's counter.
struct Waits {
  int at_retrace = 0;   // ended at the retrace they aimed at
  int beyond_next = 0;  // aimed further than the retrace after the counter's reading
  int early = 0;        // ended at a count before the one aimed at
  int not_later = 0;    // ended at a count no later than the wait before
  int successive = 0;   // a wait right after another ended at the next count
  int by_clock = 0;     // ended by the game's clock: the counter showed the retrace early
};

void Count(const XRetrace::Wait& wait, std::uint64_t& previous, bool right_after, Waits& waits) {
  if (wait.outcome != XRetrace::Outcome::Retrace) return;  // a frozen machine: two frames ran out
  ++waits.at_retrace;
  if (wait.aimed_at > wait.read_at + 1) ++waits.beyond_next;
  if (wait.ended_at < wait.aimed_at) ++waits.early;
  if (wait.ended_at <= previous) ++waits.not_later;
  if (right_after && wait.ended_at == previous + 1) ++waits.successive;
  waits.by_clock += wait.by_clock;
  previous = wait.ended_at;
}

class XRetraceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    connection = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
  }
  void TearDown() override { xcb_disconnect(connection); }

  // A window of the test's own, shown.
  xcb_window_t MapWindow() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 300, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return window;
  }

  PrivateXServer server;
  xcb_connection_t* connection = nullptr;
};

// The frame length the display reports can be off (SDL gives whole hertz: 60 for a
// 59.94 Hz panel); after a long spell without waits, a wait still ends at the next
// retrace and not at the two-frame limit. Here the length given is 0.1 % short.
TEST_F(XRetraceTest, AfterLongIdlingAWaitEndsAtTheNextRetraceThoughTheFrameLengthIsOff) {
  XRetrace retrace;
  ASSERT_TRUE(retrace.Start(server.display(), MapWindow()));
  WaitEnds times(server.display());
  const auto frame = std::chrono::microseconds(16667 * 999 / 1000);
  std::uint64_t previous = 0;
  Waits before, after;
  for (int i = 0; i < 5; ++i) {
    retrace.Await(frame);
    Count(retrace.last_wait(), previous, false, before);
  }
  EXPECT_GE(before.at_retrace, 3);

  std::this_thread::sleep_for(40s);
  constexpr int kWaits = 30;
  for (int i = 0; i < kWaits; ++i) {
    retrace.Await(frame);
    Count(retrace.last_wait(), previous, false, after);
    if (retrace.last_wait().outcome == XRetrace::Outcome::Retrace)
      times.Ended(retrace.last_wait().aimed_at);
  }
  EXPECT_GE(after.at_retrace, kWaits * 2 / 3) << "the waits ran into their limit";
  EXPECT_EQ(after.beyond_next, 0);
  EXPECT_EQ(after.early, 0);
  EXPECT_EQ(after.not_later, 0);
  const WaitEnds::Held held = times.Check();
  EXPECT_EQ(held.early, 0) << "waits ended before the display's time of their retrace, the "
                           << "earliest " << held.earliest << " us before it";
  EXPECT_GE(held.held, after.at_retrace / 2);
}

// Waits begun at every point of a frame, each after a pause: about half begin in the
// second half of a frame, where Xvfb's counter already shows the retrace to come and the
// wait ends by the game's clock at the time the retraces heard of foretell. None ends
// before the display's own time of the retrace it aimed at.
TEST_F(XRetraceTest, NoWaitEndsBeforeTheDisplaysOwnTimeOfItsRetrace) {
  XRetrace retrace;
  ASSERT_TRUE(retrace.Start(server.display(), MapWindow()));
  WaitEnds times(server.display());
  constexpr int kWaits = 200;
  std::uint64_t previous = 0;
  Waits waits;
  retrace.Await(0us);
  for (int i = 0; i < kWaits; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + i * 7919 % 16667));
    retrace.Await(0us);  // Xvfb's mode gives no rate
    Count(retrace.last_wait(), previous, false, waits);
    if (retrace.last_wait().outcome == XRetrace::Outcome::Retrace)
      times.Ended(retrace.last_wait().aimed_at);
  }
  EXPECT_GE(waits.at_retrace, kWaits * 2 / 3) << "the waits ran into their limit";
  EXPECT_GE(waits.by_clock, kWaits / 6) << "too few waits ended by the game's clock to tell";
  EXPECT_EQ(waits.early, 0);
  const WaitEnds::Held held = times.Check();
  EXPECT_EQ(held.early, 0) << "waits ended before the display's time of their retrace, the "
                           << "earliest " << held.earliest << " us before it";
  EXPECT_GE(held.held, waits.at_retrace / 2);
}

// Xvfb in a 75 Hz mode, while its retraces still come at 60 Hz: SDL reports 75, and the
// game's waits, a few frames apart or right after one another, end at the next retrace.
TEST_F(XRetraceTest, InA75HzModeWithRetracesAt60HzWaitsEndAtTheNextRetrace) {
  const std::string xrandr = "DISPLAY=" + server.display() + " xrandr ";
  Shell(xrandr + "--newmode 640x480_75 30.75 640 664 728 816 480 483 487 504 -hsync +vsync");
  Shell(xrandr + "--addmode screen 640x480_75");
  Shell(xrandr + "--output screen --mode 640x480_75");
  ASSERT_NE(Shell(xrandr).find("74.77*"), std::string::npos) << Shell(xrandr);

  setenv("DISPLAY", server.display().c_str(), 1);
  UseWindowBackend(MakeSdlWindow());
  ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
  WaitEnds times(server.display());
  constexpr int kWaits = 40;
  std::uint64_t previous = 0;
  Waits waits;
  WaitVSync();
  for (int i = 0; i < kWaits; ++i) {
    const bool right_after = i % 2 == 1;
    if (!right_after) std::this_thread::sleep_for(std::chrono::milliseconds(20 + 37 * i % 180));
    WaitVSync();
    Count(last_retrace_wait, previous, right_after, waits);
    if (last_retrace_wait.outcome == XRetrace::Outcome::Retrace)
      times.Ended(last_retrace_wait.aimed_at);
  }
  CloseWindow();
  const WaitEnds::Held held = times.Check();
  EXPECT_EQ(held.early, 0) << "waits ended before the display's time of their retrace, the "
                           << "earliest " << held.earliest << " us before it";
  EXPECT_GE(held.held, waits.at_retrace / 2);
  EXPECT_GE(waits.at_retrace, kWaits * 2 / 3) << "the waits ran into their limit";
  EXPECT_EQ(waits.beyond_next, 0);
  EXPECT_EQ(waits.early, 0);
  EXPECT_EQ(waits.not_later, 0);
  EXPECT_GE(waits.successive, kWaits / 2 * 2 / 3);
}

}  // namespace
