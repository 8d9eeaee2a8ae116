// The window users see, built on SDL2. The only part of the program that knows SDL.
#pragma once

#include <atomic>
#include <memory>

#include "display/window_backend.h"

std::unique_ptr<WindowBackend> MakeSdlWindow();

// Test seam: whether the last window opened lets the screen saver start, as SDL reported
// it on the window's thread.
extern std::atomic<bool> screen_saver_allowed;
