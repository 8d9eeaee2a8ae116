// The window users see, built on SDL2. The only part of the program that knows SDL.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "display/platform/x11_retrace.h"
#include "display/window_backend.h"

std::unique_ptr<WindowBackend> MakeSdlWindow();

// Test seam: whether the last window opened lets the screen saver start, as SDL reported
// it on the window's thread.
extern std::atomic<bool> screen_saver_allowed;

// Test seam: the last retrace wait of the SDL window on X11, told by the display's own
// retrace counter. The game's thread only.
extern XRetrace::Wait last_retrace_wait;

// Test seam: an X resource of the retrace wait's own connection (0: none), by which a
// test can end that connection alone. The game's thread only.
extern std::uint32_t retrace_resource;

// Test seam: what the window's thread does on SDL_QUIT, on Wayland or on X11, after the
// window's close request or with none before it.
void QuitEventOn(bool wayland, bool after_close_request);

// Test seam: the key code a key press adds in the window (0: none), for `key` as SDL names
// it ("Keypad 8", "Pause", "F13", "Left Shift") or, for a key that types one, the character
// ("e", "\r"), with Alt, Ctrl and Num Lock as given. Needs no display.
int KeyDownCodeOf(const std::string& key, bool alt, bool ctrl, bool num_lock);
