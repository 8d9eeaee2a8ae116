// The SDL window on a real X display (run through tests/support/x_session).
#include "display/sdl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "display/images.h"
#include "display/key_queue.h"
#include "display/pages.h"
#include "display/text.h"
#include "tests/support/call_intervals.h"
#include "tests/support/x_tools.h"

namespace {

using namespace std::chrono_literals;

class SdlWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run this test through x_session";
    UseWindowBackend(MakeSdlWindow());
    SetWindowTitle("Zwickelspiel...");
    ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
    // The X window id is kept as text because it is pasted into the xdotool, xwininfo and xprop
    // command lines; an empty result means no window was found.
    window_ = FindWindow("Zwickelspiel");
    ASSERT_FALSE(window_.empty());
    // `--sync` makes xdotool wait until the window is active, so the keys that later tests send
    // reach this window.
    Shell("xdotool windowactivate --sync " + window_ + " 2>/dev/null");
  }
  static void TearDownTestSuite() { CloseWindow(); }
  // Clearing the queue stops a key left over from one test, such as a lasting close request, from
  // satisfying the next test's expectations.
  void SetUp() override { ClearKeys(); }

  // The keys that arrive within two seconds, as strings.
  static std::vector<std::string> KeysArriving(std::size_t count) {
    std::vector<std::string> keys;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // The loop stops at `count` keys or at the deadline, whichever comes first. On a timeout it
    // returns the keys that did arrive, so EXPECT_EQ prints them.
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (std::string key = PollKey(); !key.empty()) {
        keys.push_back(key);
      } else {
        // An empty queue leads to a short, bounded wait rather than a spin, so the deadline is
        // checked again soon.
        WaitForKey(20);
      }
    }
    return keys;
  }

  static std::string window_;
};
// A static data member needs this definition outside the class.
std::string SdlWindowTest::window_;

TEST_F(SdlWindowTest, IsAFixedCentredWindowWithTheCaption) {
  const std::string info = Shell("xwininfo -id " + window_);
  EXPECT_NE(info.find("Width: 300\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 300\n"), std::string::npos) << info;
  // Centred on the 1024 x 768 screen; the window manager's frame is placed there.
  EXPECT_NE(info.find("-geometry 300x300+362+234"), std::string::npos) << info;

  const std::string props = Shell("xprop -id " + window_ + " WM_NAME WM_NORMAL_HINTS");
  EXPECT_NE(props.find("WM_NAME(STRING) = \"Zwickelspiel...\""), std::string::npos) << props;
  // Minimum and maximum sizes of 300 by 300 together mean the window cannot be resized.
  EXPECT_NE(props.find("program specified minimum size: 300 by 300"), std::string::npos) << props;
  EXPECT_NE(props.find("program specified maximum size: 300 by 300"), std::string::npos) << props;
}

TEST_F(SdlWindowTest, KeysArriveAsKeyStrings) {
  Shell("xdotool key --delay 30 q shift+w udiaeresis Up Left F1 F12 Return ctrl+c");
  EXPECT_EQ(KeysArriving(9), (std::vector<std::string>{"q", "W", "\x81", "\xFFH", "\xFFK", "\xFF;",
                                                       "\xFF\x86", "\r", "\x03"}));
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
  // The pause lets the copied page reach the X server before the screen is captured.
  std::this_thread::sleep_for(100ms);

  std::vector<Colour> expected;
  ReadVisiblePage(
      [&](const Colour* page) { expected.assign(page, page + PageWidth * PageHeight); });
  const std::string rgb = CaptureRgb(window_);
  ASSERT_EQ(rgb.size(), 300u * 300u * 3u);
  int wrong = 0;
  for (int i = 0; i < PageWidth * PageHeight; ++i) {
    // Rebuilds 0x00RRGGBB from the captured bytes; for example, 0x12, 0x34 and 0x56 give 0x123456.
    const Colour shown = (static_cast<unsigned char>(rgb[3 * i]) << 16) |
                         (static_cast<unsigned char>(rgb[3 * i + 1]) << 8) |
                         static_cast<unsigned char>(rgb[3 * i + 2]);
    // Mismatches are counted rather than asserted one by one, so a wrong picture gives a single
    // failure.
    wrong += shown != (expected[i] & 0x00FFFFFF);
  }
  EXPECT_EQ(wrong, 0);
  FreeImage(image);
}

// The gaps between successive retrace waits, in milliseconds.
std::vector<double> RetraceGaps(int count) {
  return CallIntervals(count, [] { WaitVSync(); });
}

// Xvfb counts a fake 60 Hz retrace.
constexpr double kFrameMs = 1000.0 / 60;

TEST_F(SdlWindowTest, WaitsForTheDisplaysRetrace) {
  const std::vector<double> gaps = RetraceGaps(30);
  double sum = 0, longest = 0;
  for (double gap : gaps) {
    sum += gap;
    longest = std::max(longest, gap);
  }
  // With 30 waits, the mean gap must lie within 1 ms of 16.67 ms.
  EXPECT_NEAR(sum / gaps.size(), kFrameMs, 1.0);
  // The limit is 2 × 16.67 + 1 ≈ 34.3 ms, which allows one missed retrace and no more.
  EXPECT_LE(longest, 2 * kFrameMs + 1.0);
}

TEST_F(SdlWindowTest, AMinimisedWindowHoldsNoRetraceWaitBeyondTwoFrames) {
  Shell("xdotool windowminimize --sync " + window_ + " 2>/dev/null");
  const std::vector<double> gaps = RetraceGaps(10);
  Shell("xdotool windowactivate --sync " + window_ + " 2>/dev/null");
  for (double gap : gaps) EXPECT_LE(gap, 2 * kFrameMs + 1.0);
}

TEST_F(SdlWindowTest, LetsTheScreenSaverStart) {
  EXPECT_TRUE(screen_saver_allowed);
}

// A display that goes away under an open window: the game hears a close request that no
// read consumes, and nothing ends the process behind its back.
TEST(SdlWindowLossTest, ALostDisplayBecomesALastingCloseRequest) {
  // A private X server can be ended without disturbing the display the fixture's window uses.
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  UseWindowBackend(MakeSdlWindow());
  ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
  ClearKeys();
  EXPECT_FALSE(DisplayWasLost());

  server.End();
  EXPECT_TRUE(WaitForKey(2000));
  EXPECT_TRUE(DisplayWasLost());
  // Both reads return the close key, which shows the request stays after it is read.
  EXPECT_EQ(PollKey(), "\xFFk");
  EXPECT_EQ(PollKey(), "\xFFk");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitVSync(), 0);
  CopyPage();
  SleepUntilKey();
  CloseWindow();
  // All of these calls together take under two seconds, so none of them blocks on the display that
  // is gone.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
