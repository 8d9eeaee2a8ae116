#include "display/key_translation.h"

#include "display/key_queue.h"

namespace {

// The codes of the keys that have one, in the PC keyboard convention: control characters,
// and the extended codes of keys that give no character.
struct KeyCode {
  PressedKey key;
  int code;
};
constexpr KeyCode kControlKeys[] = {
    {PressedKey::Enter, 13}, {PressedKey::KeypadEnter, 13}, {PressedKey::Backspace, 8},
    {PressedKey::Tab, 9},    {PressedKey::Escape, 27},
};
constexpr KeyCode kExtendedKeys[] = {
    {PressedKey::Up, 'H'},     {PressedKey::Down, 'P'},     {PressedKey::Left, 'K'},
    {PressedKey::Right, 'M'},  {PressedKey::Home, 'G'},     {PressedKey::End, 'O'},
    {PressedKey::PageUp, 'I'}, {PressedKey::PageDown, 'Q'}, {PressedKey::Insert, 'R'},
    {PressedKey::Delete, 'S'}, {PressedKey::F1, 59},        {PressedKey::F2, 60},
    {PressedKey::F3, 61},      {PressedKey::F4, 62},        {PressedKey::F5, 63},
    {PressedKey::F6, 64},      {PressedKey::F7, 65},        {PressedKey::F8, 66},
    {PressedKey::F9, 67},      {PressedKey::F10, 68},       {PressedKey::F11, 133},
    {PressedKey::F12, 134},
};
// With Num Lock off the keypad gives the grey keys' codes; with it on its keys type
// characters, which arrive as text.
constexpr KeyCode kKeypadKeys[] = {
    {PressedKey::Keypad8, 'H'}, {PressedKey::Keypad2, 'P'},      {PressedKey::Keypad4, 'K'},
    {PressedKey::Keypad6, 'M'}, {PressedKey::Keypad7, 'G'},      {PressedKey::Keypad1, 'O'},
    {PressedKey::Keypad9, 'I'}, {PressedKey::Keypad3, 'Q'},      {PressedKey::Keypad0, 'R'},
    {PressedKey::Keypad5, 'L'}, {PressedKey::KeypadPeriod, 'S'},
};

// The code of `key` in `table`, or 0 when the table lacks it.
template <class Table>
int CodeIn(const Table& table, PressedKey key) {
  for (const KeyCode& entry : table) {
    if (entry.key == key) return entry.code;
  }
  return 0;
}

}  // namespace

int KeyDownCode(const Keystroke& press) {
  if (press.alt && press.key == PressedKey::F4) return CloseRequest;
  if (press.alt && (press.key == PressedKey::Enter || press.key == PressedKey::KeypadEnter)) {
    return 0;
  }
  if (const int code = CodeIn(kControlKeys, press.key)) return code;
  if (press.key == PressedKey::Letter) {
    return press.ctrl && !press.alt ? press.letter - 'a' + 1 : 0;
  }
  if (const int code = CodeIn(kExtendedKeys, press.key)) return NonCharacterKey + code;
  if (const int code = CodeIn(kKeypadKeys, press.key)) {
    return press.num_lock ? 0 : NonCharacterKey + code;
  }
  return press.key == PressedKey::Other || press.key == PressedKey::Unnamed ? OtherKey : 0;
}

void KeyEvents::RawPress(Types types) {
  End();
  types_ = types;
  held_ = types == Types::Nothing;
}

void KeyEvents::Press(const Keystroke& press) {
  if (types_ == Types::WithNextKey) return;
  held_ = press.key == PressedKey::Unnamed && types_ == Types::Nothing;
  if (const int code = press.key == PressedKey::Unnamed ? 0 : KeyDownCode(press)) PushKey(code);
}

void KeyEvents::TakenPress(const Keystroke& press) {
  if (press.key != PressedKey::Other && press.key != PressedKey::Unnamed) Press(press);
}

void KeyEvents::Text(std::string_view utf8) {
  held_ = false;
  PushTypedText(utf8);
}

void KeyEvents::End() {
  if (held_) PushKey(OtherKey);
  held_ = false;
  types_ = Types::Nothing;
}
