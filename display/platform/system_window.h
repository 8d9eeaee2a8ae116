// The window of the system the program was built for: the SDL window on Linux, the Win32
// window on Windows. The display services open it unless a test gave them another.
#pragma once

#include <memory>

#include "display/window_backend.h"

std::unique_ptr<WindowBackend> MakeSystemWindow();
