#include "display/platform/x11_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cctype>

Types XKeyPressTypes(const void* event) {
  // A copy: Xlib's lookup takes the event as writable. Without a compose status it keeps
  // no state of its own.
  XKeyEvent press = *static_cast<const XKeyEvent*>(event);
  // Keycode 0 carries what an input method composed (é for ´ then e).
  if (press.keycode == 0) return Types::Character;
  KeySym keysym = NoSymbol;
  char text[8];
  XLookupString(&press, text, sizeof text, &keysym, nullptr);
  if (keysym >= XK_dead_grave && keysym <= XK_dead_longsolidusoverlay) return Types::WithNextKey;
  // Below 0xfe00 lie the keysyms of characters, of every script X names; 0x1000000 and up
  // are the Unicode characters. The rest are keyboard functions, modifiers, the keypad's
  // and the function keys, and vendors' keys.
  const bool character =
      (keysym != NoSymbol && keysym < 0xfe00) || (keysym >= 0x1000000 && keysym <= 0x110ffff);
  return character ? Types::Character : Types::Nothing;
}

ReaderKey XReaderKeyOf(const void* event) {
  XKeyEvent key = *static_cast<const XKeyEvent*>(event);
  ReaderKey reader;
  reader.press = key.type == KeyPress;
  reader.state = key.state;
  reader.keycode = static_cast<std::uint16_t>(key.keycode);
  reader.time = static_cast<std::uint32_t>(key.time);
  KeySym keysym = NoSymbol;
  char text[16];
  const int length = XLookupString(&key, text, sizeof text - 1, &keysym, nullptr);
  reader.keysym = static_cast<std::uint32_t>(keysym);
  const bool printable = length > 0 && (static_cast<unsigned char>(text[0]) >= 0x80 ||
                                        std::isgraph(static_cast<unsigned char>(text[0])));
  if (printable) {
    // Xlib's lookup types Latin-1; readers take UTF-8.
    for (int i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80) {
        reader.text += static_cast<char>(byte);
      } else {
        reader.text += static_cast<char>(0xC0 | (byte >> 6));
        reader.text += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
  } else if (const char* name = XKeysymToString(keysym)) {
    reader.text = name;
  }
  return reader;
}
