// What X11 tells of a key press that SDL does not. Knows Xlib, not SDL; the event is passed
// as an opaque pointer.
#pragma once

#include "display/key_translation.h"
#include "display/reader_keys.h"

// What the X key press `event` (an XKeyEvent) types in the keyboard's layout with the
// modifiers held: a character, a character with the key after it (a dead key), or nothing
// (a function key, a modifier, a media key).
Types XKeyPressTypes(const void* event);

// The X key press or release `event` (an XKeyEvent) as a screen reader is offered it: the
// keysym the layout and the modifiers make, and as text what it types when that is a
// printable character, else the keysym's name, as toolkits hand keys to readers.
ReaderKey XReaderKeyOf(const void* event);
