// The SDL window on a real X display (run through tests/support/x_session).
#include "display/platform/sdl_window.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/images.h"
#include "display/key_queue.h"
#include "display/pages.h"
#include "display/text.h"
#include "tests/support/retrace_recorder.h"
#include "tests/support/x_tools.h"

namespace {

using namespace std::chrono_literals;

class SdlWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run this test through x_session";
    // A German keyboard, on which the keys typed here (ü, the dead keys) are keys of their
    // own: xdotool would otherwise map a spare key for each, and a window that reads a key
    // before it heard of the new map (a frozen machine) reads an unmapped one.
    Shell("setxkbmap de");
    UseWindowBackend(MakeSdlWindow());
    SetWindowTitle("Zwickelspiel...");
    ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
    window_ = FindWindow("Zwickelspiel");
    ASSERT_FALSE(window_.empty());
    Shell("xdotool windowactivate --sync " + window_ + " 2>/dev/null");
  }
  static void TearDownTestSuite() { CloseWindow(); }
  void SetUp() override { ClearKeys(); }

  // The keys that arrive within five seconds, as strings.
  static std::vector<std::string> KeysArriving(std::size_t count) {
    std::vector<std::string> keys;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (std::string key = PollKey(); !key.empty()) {
        keys.push_back(key);
      } else {
        WaitForKey(20);
      }
    }
    return keys;
  }

  static std::string window_;
};
std::string SdlWindowTest::window_;

TEST_F(SdlWindowTest, IsAFixedCentredWindowWithTheCaption) {
  const std::string info = Shell("xwininfo -id " + window_);
  EXPECT_NE(info.find("Width: 300\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 300\n"), std::string::npos) << info;
  // Centred on the 1024 x 768 screen; the window manager's frame is placed there.
  EXPECT_NE(info.find("-geometry 300x300+362+234"), std::string::npos) << info;

  const std::string props = Shell("xprop -id " + window_ + " WM_NAME WM_NORMAL_HINTS");
  EXPECT_NE(props.find("WM_NAME(STRING) = \"Zwickelspiel...\""), std::string::npos) << props;
  EXPECT_NE(props.find("program specified minimum size: 300 by 300"), std::string::npos) << props;
  EXPECT_NE(props.find("program specified maximum size: 300 by 300"), std::string::npos) << props;
}

TEST_F(SdlWindowTest, KeysArriveAsKeyStrings) {
  Shell("xdotool key --delay 30 q shift+w udiaeresis Up Left F1 F12 Return ctrl+c");
  EXPECT_EQ(KeysArriving(9), (std::vector<std::string>{"q", "W", "\x81", "\xFFH", "\xFFK", "\xFF;",
                                                       "\xFF\x86", "\r", "\x03"}));
}

// Keys as a keyboard types them, through the desktop's input method where it has one
// (tests/support/ibus_session, on a German layout): a letter is one key; a dead key and the
// letter after it are one key, what the two typed; a key SDL cannot name still counts.
// Nothing arrives that was not typed: the last key, q, comes right after them.
TEST_F(SdlWindowTest, KeysThroughTheDesktopsInputMethodArriveAsTyped) {
  Shell("xdotool key --delay 60 e dead_acute e dead_circumflex a F13 shift+a q");
  EXPECT_EQ(KeysArriving(6), (std::vector<std::string>{"e", "\x82", "\x83", "\xFF\xFF", "A", "q"}));
  EXPECT_EQ(PollKey(), "");
}

TEST_F(SdlWindowTest, CloseRequestsArriveAsTheCloseKeyAndTheWindowStays) {
  Shell("xdotool key alt+F4");
  EXPECT_EQ(KeysArriving(1), std::vector<std::string>{"\xFFk"});
  Shell("wmctrl -c Zwickelspiel");
  EXPECT_EQ(KeysArriving(1), std::vector<std::string>{"\xFFk"});
  EXPECT_EQ(FindWindow("Zwickelspiel"), window_);
}

TEST_F(SdlWindowTest, ACopiedPageReachesTheScreenPixelForPixel) {
  SelectPages(1, 0);
  SetTextColour(0xFFFFFFFF, 0x00102030);
  ClearScreen();
  const ImageHandle image = CreateImage(90, 90);
  for (int i = 0; i < 90 * 90; ++i)
    FindImage(image)->pixels[i] = 0xAB000000u | (i * 2654435761u >> 8);
  PutImage(200, 210, image, PsetMode);
  SetTextColour(0x00FF0000);
  DrawText(0, 0, "Spieler: 0 Computer: 0 Keiner: 0");
  WaitVSync();
  CopyPage();

  std::vector<Colour> expected;
  ReadVisiblePage(
      [&](const Colour* page) { expected.assign(page, page + PageWidth * PageHeight); });
  // The pixels that differ from the page on screen; the window's thread shows the page
  // soon, and a few seconds only bound a hang.
  const auto wrong_pixels = [&] {
    const std::string rgb = CaptureRgb(window_);
    if (rgb.size() != 300u * 300u * 3u) return PageWidth * PageHeight;
    int wrong = 0;
    for (int i = 0; i < PageWidth * PageHeight; ++i) {
      const Colour shown = (static_cast<unsigned char>(rgb[3 * i]) << 16) |
                           (static_cast<unsigned char>(rgb[3 * i + 1]) << 8) |
                           static_cast<unsigned char>(rgb[3 * i + 2]);
      wrong += shown != (expected[i] & 0x00FFFFFF);
    }
    return wrong;
  };
  int wrong = wrong_pixels();
  for (const auto deadline = std::chrono::steady_clock::now() + 5s;
       wrong != 0 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(20ms);
    wrong = wrong_pixels();
  }
  EXPECT_EQ(wrong, 0);
  FreeImage(image);
}

// Each wait ends at a retrace that the display itself counted, never before the one it
// asked for and never at the same one as the wait before it. A frozen machine can make a
// wait run into its two-frame bound (the X server was frozen too); most waits still end at
// a retrace.
TEST_F(SdlWindowTest, EachWaitEndsAtALaterRetraceOfTheDisplay) {
  constexpr int kWaits = 30;
  WaitEnds ends(std::getenv("DISPLAY"));
  std::this_thread::sleep_for(1s);  // the display's retraces before the waits, to place them
  WaitVSync();
  std::uint64_t previous = last_retrace_wait.ended_at;
  int at_retrace = 0;
  for (int i = 0; i < kWaits; ++i) {
    SCOPED_TRACE(i);
    const std::uint64_t number = last_retrace_wait.number;
    EXPECT_EQ(WaitVSync(), 0);
    const XRetrace::Wait& wait = last_retrace_wait;
    ASSERT_EQ(wait.number, number + 1) << "the wait did not await the display's retrace";
    if (wait.outcome != XRetrace::Outcome::Retrace) continue;
    ++at_retrace;
    ends.Ended(wait.aimed_at);
    EXPECT_GE(wait.ended_at, wait.aimed_at);
    EXPECT_GT(wait.ended_at, previous) << "two waits ended at one retrace";
    previous = wait.ended_at;
  }
  EXPECT_GE(at_retrace, kWaits * 2 / 3);
  // Never before the display's own time of that retrace.
  const WaitEnds::Held held = ends.Check();
  EXPECT_EQ(held.early, 0) << "waits ended before the display's time of their retrace, the "
                           << "earliest " << held.earliest << " us before it";
  EXPECT_GE(held.held, at_retrace / 2);
}

TEST_F(SdlWindowTest, AMinimisedWindowStillGetsItsWaitsEnded) {
  Shell("xdotool windowminimize --sync " + window_ + " 2>/dev/null");
  const std::uint64_t number = last_retrace_wait.number;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(WaitVSync(), 0);
  Shell("xdotool windowactivate --sync " + window_ + " 2>/dev/null");
  EXPECT_EQ(last_retrace_wait.number, number + 10);
}

TEST_F(SdlWindowTest, LetsTheScreenSaverStart) {
  EXPECT_TRUE(screen_saver_allowed);
}

// A display that sends no retrace (a minimised window on some servers; here a server that
// stands still) holds no wait: each one ends after two frames by itself. The server runs
// on as soon as the waits are over, or after ten seconds when they hang.
// The SDL window on an X server of the test's own, which the test can stop or end.
class SdlWindowLossTest : public testing::Test {
 protected:
  void OpenOnPrivateServer() {
    // As the game does from its first line: a write to the connection of a server that
    // has gone fails, rather than ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    UseWindowBackend(MakeSdlWindow());
    ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
  }

  PrivateXServer server;
};

TEST_F(SdlWindowLossTest, AWaitThatHearsOfNoRetraceEndsByItself) {
  ASSERT_NO_FATAL_FAILURE(OpenOnPrivateServer());
  WaitVSync();
  ASSERT_EQ(last_retrace_wait.outcome, XRetrace::Outcome::Retrace);

  server.Freeze();
  std::mutex lock;
  std::condition_variable waits_over;
  bool over = false, rescued = false;
  std::thread watchdog([&] {
    std::unique_lock guard(lock);
    rescued = !waits_over.wait_for(guard, 10s, [&] { return over; });
    server.Thaw();
  });
  std::vector<XRetrace::Outcome> outcomes;
  for (int i = 0; i < 5; ++i) {
    WaitVSync();
    outcomes.push_back(last_retrace_wait.outcome);
  }
  {
    std::lock_guard guard(lock);
    over = true;
  }
  waits_over.notify_all();
  watchdog.join();
  EXPECT_FALSE(rescued) << "the waits ended only when the server ran again";
  EXPECT_EQ(outcomes, std::vector<XRetrace::Outcome>(5, XRetrace::Outcome::TimedOut));
  CloseWindow();
}

// The close, from the close button or a termination signal, ends the wait in progress at
// once, though the display would have held it to its limit (a server that stands still),
// and no wait begins while it waits to be read. The game then reads it. A close that comes
// as a wait runs into its limit leaves that one timed out; most come in the middle.
TEST_F(SdlWindowLossTest, TheCloseEndsTheWaitInProgressAndHoldsNoneAfterIt) {
  ASSERT_NO_FATAL_FAILURE(OpenOnPrivateServer());
  WaitVSync();
  ASSERT_EQ(last_retrace_wait.outcome, XRetrace::Outcome::Retrace);
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "a termination signal" : "the close button");
    int ended_by_the_close = 0;
    for (int trial = 0, shown = 0; shown < 3 && trial < 10; ++trial) {
      ClearKeys();
      server.Freeze();
      std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 17 * trial));
        if (signal) {
          RequestClose();
        } else {
          PushKey(CloseRequest);
        }
      });
      std::vector<XRetrace::Outcome> outcomes;
      std::uint64_t number = last_retrace_wait.number;
      const auto give_up = std::chrono::steady_clock::now() + 10s;
      while (!Closing() && std::chrono::steady_clock::now() < give_up) {
        WaitVSync();
        if (last_retrace_wait.number != number) outcomes.push_back(last_retrace_wait.outcome);
        number = last_retrace_wait.number;
      }
      for (int i = 0; i < 3; ++i) WaitVSync();
      closer.join();
      server.Thaw();
      if (outcomes.empty()) {
        // A stop of the machine held this thread past the closer's sleep: the close came
        // before any wait, and this trial shows nothing of a wait in progress.
        EXPECT_EQ(PollKey(), "\xFFk");
        continue;
      }
      ++shown;
      EXPECT_EQ(last_retrace_wait.number, number) << "a wait began while the close waited";
      const XRetrace::Outcome last = outcomes.back();
      outcomes.pop_back();
      EXPECT_EQ(outcomes,
                std::vector<XRetrace::Outcome>(outcomes.size(), XRetrace::Outcome::TimedOut));
      EXPECT_TRUE(last == XRetrace::Outcome::Closing || last == XRetrace::Outcome::TimedOut);
      ended_by_the_close += last == XRetrace::Outcome::Closing;
      EXPECT_EQ(PollKey(), "\xFFk");
    }
    EXPECT_GE(ended_by_the_close, 1);
  }
  ClearKeys();
  WaitVSync();
  EXPECT_NE(last_retrace_wait.outcome, XRetrace::Outcome::Closing) << "the close was forgotten";
  CloseWindow();
}

// The retrace wait's own X connection broken while the display lives on: the waits sleep
// a frame from then on, and the game plays on.
TEST_F(SdlWindowLossTest, ARetraceConnectionThatBreaksLeavesTheGameToSleepAFrame) {
  ASSERT_NO_FATAL_FAILURE(OpenOnPrivateServer());
  WaitVSync();
  ASSERT_NE(retrace_resource, 0u);
  xcb_connection_t* connection = xcb_connect(server.display().c_str(), nullptr);
  xcb_kill_client(connection, retrace_resource);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);

  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitVSync(), 0);
  EXPECT_EQ(last_retrace_wait.outcome, XRetrace::Outcome::Unavailable);
  const std::uint64_t number = last_retrace_wait.number;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitVSync(), 0);
  EXPECT_EQ(last_retrace_wait.number, number) << "the broken connection was waited on again";
  CopyPage();
  EXPECT_FALSE(DisplayWasLost());
  EXPECT_FALSE(WaitForKey(0)) << "a close request";
  CloseWindow();
}

// A display that goes away under an open window: the game hears a close request that no
// read consumes, and nothing ends the process behind its back. (Last: SDL is not torn
// down after a lost display.)
TEST_F(SdlWindowLossTest, ALostDisplayBecomesALastingCloseRequest) {
  ASSERT_NO_FATAL_FAILURE(OpenOnPrivateServer());
  ClearKeys();
  EXPECT_FALSE(DisplayWasLost());

  server.End();
  EXPECT_TRUE(WaitForKey(5000));
  EXPECT_TRUE(DisplayWasLost());
  EXPECT_EQ(PollKey(), "\xFFk");
  EXPECT_EQ(PollKey(), "\xFFk");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitVSync(), 0);
  CopyPage();
  SleepUntilKey();
  CloseWindow();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
