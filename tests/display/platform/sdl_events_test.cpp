// What the SDL window makes of SDL's events, run without a display: key presses as keys,
// and SDL_QUIT.
#include <gtest/gtest.h>

#include <string>

#include "display/key_queue.h"
#include "display/platform/sdl_window.h"
#include "tests/support/display_fixture.h"

namespace {

constexpr int Extended(int code) {
  return NonCharacterKey + code;
}

TEST(SdlKeysTest, KeyPressesBecomeKeysAsOnAPcKeyboard) {
  struct Case {
    const char* key;  // as SDL names it, or the character it types
    bool alt, ctrl, num_lock;
    int code;  // 0: the press adds nothing (a character comes as text, if any)
  };
  const Case cases[] = {
      // The keypad with Num Lock off: the grey keys' codes; with it on: typed digits.
      {"Keypad 8", false, false, false, Extended('H')},
      {"Keypad 2", false, false, false, Extended('P')},
      {"Keypad 4", false, false, false, Extended('K')},
      {"Keypad 6", false, false, false, Extended('M')},
      {"Keypad 7", false, false, false, Extended('G')},
      {"Keypad 1", false, false, false, Extended('O')},
      {"Keypad 9", false, false, false, Extended('I')},
      {"Keypad 3", false, false, false, Extended('Q')},
      {"Keypad 0", false, false, false, Extended('R')},
      {"Keypad .", false, false, false, Extended('S')},
      {"Keypad 5", false, false, false, Extended('L')},
      {"Keypad 8", false, false, true, 0},
      {"Keypad 5", false, false, true, 0},
      {"Keypad .", false, false, true, 0},
      {"Keypad /", false, false, false, 0},
      {"Keypad Enter", false, false, false, 13},
      {"Keypad Enter", false, false, true, 13},
      // Keys without a code of their own still count as a key.
      {"Pause", false, false, false, OtherKey},
      {"Application", false, false, false, OtherKey},  // the Menu key
      {"Menu", false, false, false, OtherKey},
      {"PrintScreen", false, false, false, OtherKey},
      {"F13", false, false, false, OtherKey},
      {"F24", false, false, false, OtherKey},
      {"AudioPlay", false, false, false, OtherKey},
      // A key SDL cannot name (a spare keycode): a key as well.
      {"", false, false, false, OtherKey},
      // The grey keys and the function keys.
      {"Up", false, false, false, Extended('H')},
      {"F4", false, false, false, Extended(62)},
      {"F12", false, false, false, Extended(134)},
      // Enter, and Alt with it: the full-screen switch, which adds nothing.
      {"\r", false, false, false, 13},
      {"\r", true, false, false, 0},
      {"Keypad Enter", true, false, false, 0},
      // Alt+F4 is the close request.
      {"F4", true, false, false, CloseRequest},
      // Letters type text; with Ctrl they are control characters.
      {"e", false, false, false, 0},
      {"e", false, true, false, 5},
      // Modifiers alone.
      {"Left Shift", false, false, false, 0},
      {"Right Shift", false, false, false, 0},
      {"Left Ctrl", false, false, false, 0},
      {"Left Alt", false, false, false, 0},
      {"Right Alt", false, false, false, 0},
      {"ModeSwitch", false, false, false, 0},  // AltGr
      {"CapsLock", false, false, false, 0},
      {"Numlock", false, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyDownCodeOf(c.key, c.alt, c.ctrl, c.num_lock), c.code)
        << c.key << (c.alt ? " with Alt" : "") << (c.ctrl ? " with Ctrl" : "")
        << (c.num_lock ? " with Num Lock" : "");
  }
}

// SDL follows the close request with SDL_QUIT on both systems; on Wayland it also
// reports a broken connection to the compositor as SDL_QUIT, with no close request first.
TEST_F(DisplayTest, SdlQuitIsALostDisplayOnWaylandAloneWithoutACloseRequest) {
  const struct {
    bool wayland, after_close_request, lost;
  } cases[] = {
      {false, false, false},
      {false, true, false},
      {true, true, false},  // the compositor's close, as the close button
      {true, false, true},  // the compositor gone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "wayland " << c.wayland << ", after close " << c.after_close_request);
    // A window opened again has its display again.
    CloseWindow();
    ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
    ClearKeys();
    QuitEventOn(c.wayland, c.after_close_request);
    EXPECT_EQ(DisplayWasLost(), c.lost);
    EXPECT_EQ(PollKey(), c.lost ? "\xFFk" : "");
  }
}

}  // namespace
