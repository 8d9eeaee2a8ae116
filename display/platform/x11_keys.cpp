#include "display/platform/x11_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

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
