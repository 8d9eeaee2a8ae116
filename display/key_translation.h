// Key presses as keys of the PC keyboard, for the window of any platform: the platform
// names the key it saw, and this says which key code the press adds to the key queue.
#pragma once

#include <string_view>

// A pressed key as the platform names it.
enum class PressedKey {
  Typing,    // types its character, which arrives as text of its own, or nothing
  Letter,    // a letter a to z: types it, or with Ctrl a control character
  Modifier,  // Shift, Ctrl, Alt, AltGr, the locks: changes what other keys do
  Enter,
  KeypadEnter,
  Backspace,
  Tab,
  Escape,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadPeriod,
  KeypadOther,  // / * - + and the like: they type their character
  Other,        // a key of its own name without a code: Pause, Menu, F13 and up, media keys
  Unnamed,      // a key the platform cannot name, such as a spare keycode of a remapper
};

struct Keystroke {
  PressedKey key = PressedKey::Typing;
  char letter = 0;  // of a Letter: 'a' to 'z'
  bool alt = false;
  bool ctrl = false;
  bool num_lock = false;
};

// The key code a press adds, or 0 when it adds none by itself: a character comes as text,
// a modifier alone gives nothing, and Alt+Enter, the full-screen switch, is ignored since
// the window never leaves its size. Alt+F4 gives CloseRequest. The keypad with Num Lock
// off gives the grey keys' codes. Other and Unnamed give OtherKey.
int KeyDownCode(const Keystroke& press);

// What the system's keyboard layout says a key types, as far as the platform can tell
// before the key is named: nothing (a function key, Pause, a media key), a character, or,
// for a dead key, a character together with the key after it (´ then e types é).
enum class Types { Nothing, Character, WithNextKey };

// Adds the keys of a window's key events to the key queue, in the order a platform gives
// them for one key: the raw press, the key named, and the text it typed. A press that the
// platform neither names nor types text for (a spare keycode of a remapper, which SDL
// drops) still adds a key: OtherKey; one that types a character adds that character alone,
// even when it comes later on its own (an input method took the key). A dead key adds
// none: the text it types with the next key is the key.
class KeyEvents {
 public:
  // A key went down, before the platform names it.
  void RawPress(Types types = Types::Nothing);
  // The key named; an Unnamed one is held as a raw press is.
  void Press(const Keystroke& press);
  // The key named, whose raw press the system's input method took: one that types nothing
  // of its own (a dead key, named Other) adds nothing, since what it types comes as the
  // input method's text.
  void TakenPress(const Keystroke& press);
  // The text the key typed.
  void Text(std::string_view utf8);
  // No more events for now: a held press that was neither named nor typed adds OtherKey.
  void End();

 private:
  bool held_ = false;
  Types types_ = Types::Nothing;  // what the key last pressed types
};
