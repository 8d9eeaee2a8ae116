// Which window the game opens on Linux: the Wayland window of its own where the player
// asks SDL's video driver for Wayland, else the SDL window.
#include <cstdlib>
#include <cstring>

#include "display/platform/sdl_window.h"
#include "display/platform/system_window.h"
#include "display/platform/wayland_window.h"

std::unique_ptr<WindowBackend> MakeSystemWindow() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "wayland") == 0) return MakeWaylandWindow();
  return MakeSdlWindow();
}
