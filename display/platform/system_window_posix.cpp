// Which window the game opens on Linux. On a Wayland desktop (WAYLAND_DISPLAY set), the
// Wayland window of its own; where that cannot open (no compositor answers, or it draws no
// title bar), the SDL window, on X11 through Xwayland, with nothing said to the player.
// Elsewhere the SDL window. A video driver the player names for SDL wins: "wayland" is the
// Wayland window alone, any other SDL's own choice.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/platform/sdl_window.h"
#include "display/platform/system_window.h"
#include "display/platform/wayland_window.h"

namespace {

// The Wayland window where it opens, else the SDL window; each call goes to the one that
// opened.
class WaylandOrSdlWindow final : public WindowBackend {
 public:
  bool Open(const std::string& title) override {
    if (!wayland_) wayland_ = MakeWaylandWindow(/*only_with_title_bar=*/true);
    if (wayland_->Open(title)) {
      open_ = wayland_.get();
      return true;
    }
    if (!sdl_) sdl_ = MakeSdlWindow();
    if (!sdl_->Open(title)) return false;
    open_ = sdl_.get();
    return true;
  }
  // The window last opened serves until another opens; before any, the SDL window's
  // answers, which need no window.
  void Close() override { Served().Close(); }
  void ShowVisiblePage() override { Served().ShowVisiblePage(); }
  bool WantsWords() override { return Served().WantsWords(); }
  void ShowWords(const ScreenWords& words) override { Served().ShowWords(words); }
  double RefreshRate() override { return Served().RefreshRate(); }
  bool AwaitRetrace() override { return Served().AwaitRetrace(); }
  void Closing(bool closing) override { Served().Closing(closing); }
  void SleepFrame(std::chrono::microseconds frame) override { Served().SleepFrame(frame); }
  int KeyWanted() override { return Served().KeyWanted(); }
  // A window that could not open may have left its thread running too.
  bool ThreadLeftRunning() override {
    return (wayland_ && wayland_->ThreadLeftRunning()) || (sdl_ && sdl_->ThreadLeftRunning());
  }

 private:
  WindowBackend& Served() {
    WindowBackend* open = open_;
    return open ? *open : idle_;
  }

  // A backend that shows nothing: the answers before any window opened.
  struct Idle final : WindowBackend {
    bool Open(const std::string&) override { return false; }
    void Close() override {}
    void ShowVisiblePage() override {}
    double RefreshRate() override { return 0; }
  } idle_;
  std::unique_ptr<WindowBackend> wayland_;
  std::unique_ptr<WindowBackend> sdl_;
  // Written by Open on the game's thread; read from any thread (Closing comes from
  // whichever thread asks the run to close).
  std::atomic<WindowBackend*> open_{nullptr};
};

}  // namespace

std::unique_ptr<WindowBackend> MakeSystemWindow() {
  if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && *driver) {
    return std::strcmp(driver, "wayland") == 0 ? MakeWaylandWindow() : MakeSdlWindow();
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return std::make_unique<WaylandOrSdlWindow>();
  return MakeSdlWindow();
}
