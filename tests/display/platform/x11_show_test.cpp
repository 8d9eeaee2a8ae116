// Showing a window beside a window manager that loses map requests, on an X server of the
// test's own. The test itself is that window manager: it takes the root window's map
// requests and answers only some of them.
#include "display/platform/x11_show.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>

#include "tests/support/x_tools.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

class XShowWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    client = XOpenDisplay(server.display().c_str());
    manager = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(client && manager);
    ASSERT_GE(wake_fd, 0);
    window = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 300, 300, 0, 0, 0);
    XSelectInput(client, window, StructureNotifyMask);
    XSync(client, False);
  }
  void TearDown() override {
    // A show that never ended is stopped, or the future's end would wait for it for ever.
    if (shown.valid()) {
      stop = true;
      Wake();
      shown.wait();
    }
    if (client) XCloseDisplay(client);
    if (manager) XCloseDisplay(manager);
    if (wake_fd >= 0) close(wake_fd);
  }

  // Takes over the root window's map requests, as a window manager does.
  void BecomeWindowManager() {
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);
  }

  // Shows the window on a thread of its own, asking again every 50 ms.
  void Show() {
    shown = std::async(std::launch::async, [this] {
      return XShowWindow(
          client, window, wake_fd, [this] { return stop.load(); }, 50ms);
    });
  }

  // Plays the window manager until the show ends (or 20 s bound a hang): the first
  // `lost` map requests are dropped, later ones granted. Returns the requests seen.
  int Manage(int lost) {
    int requests = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (shown.wait_for(5ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
      while (XPending(manager)) {
        XEvent event;
        XNextEvent(manager, &event);
        if (event.type != MapRequest) continue;
        if (++requests > lost) XMapWindow(manager, event.xmaprequest.window);
      }
      XFlush(manager);
    }
    return requests;
  }

  bool Viewable() {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(manager, window, &attributes) && attributes.map_state == IsViewable;
  }

  void Wake() {
    const std::uint64_t one = 1;
    EXPECT_EQ(write(wake_fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  }

  PrivateXServer server;
  Display* client = nullptr;
  Display* manager = nullptr;
  Window window = 0;
  int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> stop{false};
  std::future<bool> shown;
};

TEST_F(XShowWindowTest, WithoutWindowManagerTheServerMapsAtOnce) {
  Show();
  ASSERT_EQ(shown.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(shown.get());
  EXPECT_TRUE(Viewable());
}

// A request lost to a window manager that was not ready is asked again until one is
// granted; SDL's show alone would wait for the first for ever.
TEST_F(XShowWindowTest, LostMapRequestsAreAskedAgain) {
  for (const int lost : {0, 1, 3}) {
    SCOPED_TRACE(lost);
    if (lost > 0) {
      // Unmapped again, with what the case before left queued thrown away: a MapNotify
      // the show left for others to read, a request asked again that came too late.
      XUnmapWindow(client, window);
      XSync(client, True);
      XSync(manager, True);
    } else {
      BecomeWindowManager();
    }
    Show();
    const int requests = Manage(lost);
    ASSERT_EQ(shown.wait_for(0s), std::future_status::ready) << requests << " requests";
    EXPECT_TRUE(shown.get());
    EXPECT_GT(requests, lost);
    EXPECT_TRUE(Viewable());
  }
}

// A window manager that never maps the window holds the show only until the run closes:
// a wake-up that does not stop it leaves it asking, one that does ends it unmapped.
TEST_F(XShowWindowTest, AWakeUpThatStopsEndsTheWait) {
  BecomeWindowManager();
  Show();
  int requests = 0;
  const auto take_requests = [&] {
    while (XPending(manager)) {
      XEvent event;
      XNextEvent(manager, &event);
      requests += event.type == MapRequest;
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (requests < 2 && std::chrono::steady_clock::now() < deadline) {
    take_requests();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_GE(requests, 2) << "the request was not asked again";
  Wake();
  EXPECT_EQ(shown.wait_for(200ms), std::future_status::timeout) << "a plain wake-up ended it";
  stop = true;
  Wake();
  ASSERT_EQ(shown.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(shown.get());
  EXPECT_FALSE(Viewable());
}

}  // namespace
