// The SDL2 window. All SDL work happens on the window's own thread: video initialisation,
// the window, the renderer, the streaming texture and the event loop. The game's thread
// never calls SDL or touches the window's X connection: it wakes the window's thread
// through an eventfd, and awaits the retrace on an X connection of its own.
#include "display/platform/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "display/key_queue.h"
#include "display/key_stages.h"
#include "display/key_translation.h"
#include "display/platform/dbus_session.h"
#include "display/platform/screen_reader_link.h"
#include "display/platform/window_thread.h"
#include "display/platform/x11_desktop.h"
#include "display/platform/x11_errors.h"
#include "display/platform/x11_keys.h"
#include "display/platform/x11_retrace.h"
#include "display/platform/x11_show.h"
#include "display/window_scale.h"

namespace {

// The keys SDL names, as the key translation knows them.
struct NamedKey {
  SDL_Keycode sym;
  PressedKey key;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_RETURN, PressedKey::Enter},
    {SDLK_BACKSPACE, PressedKey::Backspace},
    {SDLK_TAB, PressedKey::Tab},
    {SDLK_ESCAPE, PressedKey::Escape},
    {SDLK_UP, PressedKey::Up},
    {SDLK_DOWN, PressedKey::Down},
    {SDLK_LEFT, PressedKey::Left},
    {SDLK_RIGHT, PressedKey::Right},
    {SDLK_HOME, PressedKey::Home},
    {SDLK_END, PressedKey::End},
    {SDLK_PAGEUP, PressedKey::PageUp},
    {SDLK_PAGEDOWN, PressedKey::PageDown},
    {SDLK_INSERT, PressedKey::Insert},
    {SDLK_DELETE, PressedKey::Delete},
    {SDLK_F1, PressedKey::F1},
    {SDLK_F2, PressedKey::F2},
    {SDLK_F3, PressedKey::F3},
    {SDLK_F4, PressedKey::F4},
    {SDLK_F5, PressedKey::F5},
    {SDLK_F6, PressedKey::F6},
    {SDLK_F7, PressedKey::F7},
    {SDLK_F8, PressedKey::F8},
    {SDLK_F9, PressedKey::F9},
    {SDLK_F10, PressedKey::F10},
    {SDLK_F11, PressedKey::F11},
    {SDLK_F12, PressedKey::F12},
    {SDLK_LSHIFT, PressedKey::Modifier},
    {SDLK_RSHIFT, PressedKey::Modifier},
    {SDLK_LCTRL, PressedKey::Modifier},
    {SDLK_RCTRL, PressedKey::Modifier},
    {SDLK_LALT, PressedKey::Modifier},
    {SDLK_RALT, PressedKey::Modifier},
    {SDLK_LGUI, PressedKey::Modifier},
    {SDLK_RGUI, PressedKey::Modifier},
    {SDLK_CAPSLOCK, PressedKey::Modifier},
    {SDLK_NUMLOCKCLEAR, PressedKey::Modifier},
    {SDLK_SCROLLLOCK, PressedKey::Modifier},
    {SDLK_MODE, PressedKey::Modifier},
};

// The keypad, matched by position whatever the layout.
struct KeypadKey {
  SDL_Scancode scancode;
  PressedKey key;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_0, PressedKey::Keypad0},
    {SDL_SCANCODE_KP_1, PressedKey::Keypad1},
    {SDL_SCANCODE_KP_2, PressedKey::Keypad2},
    {SDL_SCANCODE_KP_3, PressedKey::Keypad3},
    {SDL_SCANCODE_KP_4, PressedKey::Keypad4},
    {SDL_SCANCODE_KP_5, PressedKey::Keypad5},
    {SDL_SCANCODE_KP_6, PressedKey::Keypad6},
    {SDL_SCANCODE_KP_7, PressedKey::Keypad7},
    {SDL_SCANCODE_KP_8, PressedKey::Keypad8},
    {SDL_SCANCODE_KP_9, PressedKey::Keypad9},
    {SDL_SCANCODE_KP_PERIOD, PressedKey::KeypadPeriod},
    {SDL_SCANCODE_KP_ENTER, PressedKey::KeypadEnter},
};

// The icon the task bar and the window switcher show.
constexpr int kIconSide = 64;
constexpr std::uint32_t kWindowIcon[kIconSide * kIconSide] = {
#include "window_icon.inc"
};

void SetWindowIcon(SDL_Window* window) {
  // SDL only reads the pixels; the surface merely lends them.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(kWindowIcon), kIconSide, kIconSide, 32,
      kIconSide * sizeof(std::uint32_t), SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// A key press SDL reports, as the key translation knows it.
Keystroke PressOf(const SDL_Keysym& keysym) {
  Keystroke press;
  press.alt = keysym.mod & KMOD_ALT;
  press.ctrl = keysym.mod & KMOD_CTRL;
  press.num_lock = keysym.mod & KMOD_NUM;
  if (keysym.scancode == SDL_SCANCODE_UNKNOWN) {
    press.key = PressedKey::Unnamed;
  } else if (keysym.scancode >= SDL_SCANCODE_KP_DIVIDE &&
             keysym.scancode <= SDL_SCANCODE_KP_PERIOD) {
    press.key = PressedKey::KeypadOther;
    for (const KeypadKey& keypad : kKeypadKeys) {
      if (keypad.scancode == keysym.scancode) press.key = keypad.key;
    }
  } else if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    press.key = PressedKey::Letter;
    press.letter = static_cast<char>(keysym.sym);
  } else {
    // Keys SDL names by position type no character: Pause, Menu, F13 and up, media keys.
    press.key = keysym.sym & SDLK_SCANCODE_MASK ? PressedKey::Other : PressedKey::Typing;
    for (const NamedKey& named : kNamedKeys) {
      if (named.sym == keysym.sym) press.key = named.key;
    }
  }
  return press;
}

// The dots per inch the desktop asks for: on X11 the Xft.dpi resource, which GNOME and
// KDE set; elsewhere, or without it, none.
std::optional<double> DesktopDpi(const SDL_SysWMinfo& info) {
  if (info.subsystem != SDL_SYSWM_X11) return {};
  const std::optional<std::string> text = XResourceOf(info.info.x11.display, "Xft.dpi", "Xft.Dpi");
  return text ? DpiOfText(*text) : std::nullopt;
}

// The frame the window manager put around the window: on X11 as it tells, once it manages
// the window; elsewhere as SDL knows it; none before.
FrameExtents FrameOf(SDL_Window* window, const SDL_SysWMinfo& info) {
  if (info.subsystem == SDL_SYSWM_X11) {
    return XFrameExtentsOf(info.info.x11.display, info.info.x11.window).value_or(FrameExtents{});
  }
  FrameExtents frame;
  if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
    frame = {};
  return frame;
}

// Sizes the window to the scale for `dpi` at which it fits the work area of its screen,
// frame and all, and centres it there. Returns the scale.
int ScaleToDesktop(SDL_Window* window, std::optional<double> dpi, FrameExtents frame) {
  SDL_Rect work{};
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &work) != 0) return 1;
  const int room_width = work.w - frame.left - frame.right;
  const int room_height = work.h - frame.top - frame.bottom;
  const int k = WindowScale(dpi, {room_width, room_height});
  const int width = PageWidth * k, height = PageHeight * k;
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, work.x + frame.left + (room_width - width) / 2,
                        work.y + frame.top + (room_height - height) / 2);
  return k;
}

// SDL follows the close request, a window event of its own, with SDL_QUIT, on X11 and on
// Wayland alike. SDL's Wayland back end also reports a broken connection to the
// compositor as SDL_QUIT, with no close request before it: only that one is a lost display.
void HandleQuit(bool wayland, bool after_close_request) {
  if (wayland && !after_close_request) DisplayLost();
}

class SdlWindow final : public WindowBackend {
 public:
  SdlWindow()
      : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        closing_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~SdlWindow() override {
    Close();
    if (wake_fd_ >= 0) close(wake_fd_);
    if (closing_fd_ >= 0) close(closing_fd_);
  }

  bool Open(const std::string& title) override {
    if (wake_fd_ < 0 || closing_fd_ < 0) return false;
    quit_ = false;
    if (!thread_.Start([this, title] { Run(title); })) return false;
    // A display lost while opening can leave the window's thread parked in Xlib, where it
    // never reports back, and a server that does not answer holds it in SDL; a
    // termination signal still ends the wait.
    const auto give_up = [] { return DisplayWasLost() || CloseRequested(); };
    if (thread_.AwaitOpened(give_up) == Phase::Open && !give_up()) {
      use_retrace_ = retrace_started_;
      retrace_resource = retrace_.resource();
      return true;
    }
    quit_ = true;
    Wake();
    thread_.End(CloseRequested() ? std::chrono::seconds(1) : std::chrono::seconds(2),
                DisplayWasLost);
    return false;
  }

  bool ThreadLeftRunning() override { return thread_.LeftRunning() || reader_.LeftRunning(); }

  bool WantsWords() override { return reader_.WantsWords(); }

  void ShowWords(const ScreenWords& words) override { reader_.Show(words); }

  void Close() override {
    retrace_.Stop();
    use_retrace_ = false;
    if (!thread_.Running()) return;
    quit_ = true;
    Wake();
    thread_.End(std::chrono::seconds(2), DisplayWasLost);
  }

  void ShowVisiblePage() override {
    dirty_ = true;
    Wake();
  }

  // The rate the retraces themselves showed, once heard of; before, what SDL reports.
  double RefreshRate() override {
    const double frame = retrace_.LearntFrame();
    return frame > 0 ? 1e6 / frame : refresh_rate_.load();
  }

  // The retrace wait's closing eventfd is readable while the run is closing.
  void Closing(bool closing) override {
    std::uint64_t count = 1;
    if (closing) {
      [[maybe_unused]] const ssize_t written = write(closing_fd_, &count, sizeof count);
    } else {
      [[maybe_unused]] const ssize_t taken = read(closing_fd_, &count, sizeof count);
    }
  }

  bool AwaitRetrace() override {
    if (!use_retrace_) return false;
    const double rate = refresh_rate_;
    const XRetrace::Outcome outcome =
        retrace_.Await(std::chrono::microseconds(rate > 0 ? std::lround(1e6 / rate) : 0));
    last_retrace_wait = retrace_.last_wait();
    retrace_resource = retrace_.resource();
    if (outcome != XRetrace::Outcome::Unavailable) return true;
    // The retrace's own connection failed: from now on a frame is slept. Whether the
    // display is gone is for SDL's connection to tell.
    use_retrace_ = false;
    return false;
  }

 private:
  using Phase = WindowThread::Phase;

  // Safe from any thread at any time: the eventfd lives as long as this object, and SDL
  // itself is reached only while the window's thread accepts wake-ups.
  void Wake() {
    const std::uint64_t one = 1;
    // A write fails only on a full counter, when the window's thread is awake already.
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
    std::lock_guard guard(wake_lock_);
    if (sdl_wakes_) {
      SDL_Event event{};
      event.type = wake_event_;
      SDL_PushEvent(&event);
    }
  }

  void Run(const std::string& title) {
    // The game handles termination signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A game that waits for a move has no reason to keep the screen from locking.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without an address, libdbus looks for the session's bus where a systemd user session
    // keeps it, and failing that would start one for SDL (dbus-launch and a daemon that
    // outlive the game) on which no input method could be found. The address of the first,
    // or one that leads nowhere, says what libdbus is to do; a session's own address is
    // used as it is. Nothing else of the game reads the environment meanwhile.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      setenv("DBUS_SESSION_BUS_ADDRESS",
             SessionBusAddressIn(std::getenv("XDG_RUNTIME_DIR")).c_str(), 1);
    }
    GuardXlibErrors(DisplayLost);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      thread_.Set(Phase::Failed);
      return;
    }
    // Without a display, SDL falls back to drivers that show nothing; those count as none.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real_display =
        driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    // A 300 x 300 picture needs no graphics driver: on X11 the window's own framebuffer
    // serves the software renderer. SDL's Wayland back end has no framebuffer of its own
    // and borrows a GL renderer's.
    if (driver && std::strcmp(driver, "x11") == 0) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (real_display) {
      // Hidden until it has its icon: a window manager or task bar that looks at a new
      // window then finds it.
      window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                PageWidth, PageHeight, SDL_WINDOW_HIDDEN);
    }
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (window && !SDL_GetWindowWMInfo(window, &info)) info.subsystem = SDL_SYSWM_UNKNOWN;
    if (window) {
      SetWindowIcon(window);
      const std::optional<double> dpi = DesktopDpi(info);
      scale_ = ScaleToDesktop(window, dpi, {});
      // SDL's own show on X11 asks once and then waits for the window's MapNotify without
      // end; a window manager that was starting at that moment may never map it. Mapped
      // here first, SDL finds the window shown and only takes note.
      const bool shown = info.subsystem != SDL_SYSWM_X11 ||
                         XShowWindow(info.info.x11.display, info.info.x11.window, wake_fd_,
                                     [this] { return quit_.load(); });
      if (shown) {
        SDL_ShowWindow(window);
        // X11 window managers take a window SDL made of fixed size as such; a Wayland
        // compositor must be told, before the first picture, or a tiling one stretches
        // the window to its tile. SDL tells it only of a size set while the window is
        // shown.
        if (info.subsystem == SDL_SYSWM_WAYLAND) {
          SDL_SetWindowMinimumSize(window, PageWidth * scale_, PageHeight * scale_);
          SDL_SetWindowMaximumSize(window, PageWidth * scale_, PageHeight * scale_);
        }
        // Now with the frame the window manager put around it, which may leave less room.
        if (scale_ > 1) scale_ = ScaleToDesktop(window, dpi, FrameOf(window, info));
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
      }
    }
    // XRGB: the top byte of a colour is never shown.
    if (renderer) {
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  PageWidth * scale_, PageHeight * scale_);
    }
    if (!texture || DisplayWasLost()) {
      if (DisplayWasLost()) return;  // SDL is left as it is, as at the end of Run
      if (renderer) SDL_DestroyRenderer(renderer);
      if (window) SDL_DestroyWindow(window);
      SDL_Quit();
      thread_.Set(Phase::Failed);
      return;
    }
    if (info.subsystem == SDL_SYSWM_X11) {
      x_fd_ = XlibConnectionFd(info.info.x11.display);
      // Here rather than on the game's thread: connecting makes round trips to a server
      // that may not answer, and the game's wait for the window ends on a signal.
      retrace_started_ =
          retrace_.Start(XlibDisplayName(info.info.x11.display),
                         static_cast<std::uint32_t>(info.info.x11.window), closing_fd_);
    }
    wayland_ = info.subsystem == SDL_SYSWM_WAYLAND;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0) {
      refresh_rate_ = mode.refresh_rate;
    }
    screen_saver_allowed = SDL_IsScreenSaverEnabled();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    wake_event_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    if (x_fd_ < 0) {
      std::lock_guard guard(wake_lock_);
      sdl_wakes_ = true;
    }
    title_ = title;
    Placed(window);
    thread_.Set(Phase::Open);

    HandleEvents(renderer, texture);
    reader_.Stop();

    // With the display gone, tearing SDL down would only talk to a server that is not
    // there, and park this thread in Xlib; the process is about to end.
    if (!DisplayWasLost()) {
      {
        std::lock_guard guard(wake_lock_);
        sdl_wakes_ = false;
      }
      SDL_StopTextInput();
      SDL_DestroyTexture(texture);
      SDL_DestroyRenderer(renderer);
      SDL_DestroyWindow(window);
      SDL_Quit();
    }
    x_fd_ = -1;
    thread_.Set(Phase::Finished);
  }

  // Handles events and shows pages until the game closes the window or the display goes.
  void HandleEvents(SDL_Renderer* renderer, SDL_Texture* texture) {
    Present(renderer, texture);
    // After the first picture: the watch's start takes a moment.
    reader_.Start(title_);
    while (!quit_ && !DisplayWasLost()) {
      bool repaint = false;
      SDL_Event event;
      while (SDL_PollEvent(&event)) repaint |= Handle(event);
      // A key press and the text it typed arrive together.
      key_events_.End();
      raw_press_ = false;
      reader_took_press_ = false;
      if (quit_ || DisplayWasLost()) break;
      if (dirty_.exchange(false) || repaint) {
        Present(renderer, texture);
        continue;  // presenting may have queued events
      }
      SleepUntilSomethingHappens();
    }
  }

  // Sleeps until the X server sends something or the game wakes the window. Without an X
  // connection (Wayland), SDL's own wait serves, woken by an SDL event.
  void SleepUntilSomethingHappens() {
    if (x_fd_ < 0) {
      SDL_WaitEvent(nullptr);
      return;
    }
    pollfd sources[] = {{x_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    poll(sources, 2, -1);
    // Takes the game's wake-ups; nothing to take when the server spoke.
    std::uint64_t count;
    [[maybe_unused]] const ssize_t taken = read(wake_fd_, &count, sizeof count);
  }

  // Handles one event; returns true when the window must be painted again.
  bool Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_TEXTINPUT:
        if (!reader_took_press_) key_events_.Text(event.text.text);
        raw_press_ = false;
        return false;
      case SDL_KEYDOWN:
        if (reader_took_press_) return false;
        // On X11 a key comes without its raw press when the input method took that (a
        // dead key, or a key it composes with).
        if (x_fd_ >= 0 && !raw_press_) {
          key_events_.TakenPress(PressOf(event.key.keysym));
        } else {
          key_events_.Press(PressOf(event.key.keysym));
        }
        raw_press_ = false;
        return false;
      case SDL_SYSWMEVENT:
        // X11's own key press comes first, but for one the input method took. SDL drops
        // one whose keycode it cannot name, and names a dead key as a key of its own.
        if (event.syswm.msg->subsystem == SDL_SYSWM_X11) {
          const XEvent& x = event.syswm.msg->msg.x11.event;
          // Keycode 0 is no key's: it brings what the input method composed, named by no
          // key event of its own.
          if ((x.type == KeyPress || x.type == KeyRelease) && x.xkey.keycode != 0) {
            // A screen reader hears every key first, as toolkits let it; what it takes
            // (its own commands) the game never sees.
            const bool taken = reader_.OfferKey(XReaderKeyOf(&x.xkey));
            if (x.type == KeyPress) reader_took_press_ = taken;
          }
          if (x.type == KeyPress && !reader_took_press_) {
            key_events_.RawPress(XKeyPressTypes(&x.xkey));
            raw_press_ = x.xkey.keycode != 0;
          }
        }
        return false;
      case SDL_QUIT:
        HandleQuit(wayland_, close_requested_);
        return false;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          close_requested_ = true;
          PushKey(CloseRequest);
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) reader_.Focused(true);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) reader_.Focused(false);
        if (event.window.event == SDL_WINDOWEVENT_MOVED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Placed(SDL_GetWindowFromID(event.window.windowID));
        return event.window.event == SDL_WINDOWEVENT_EXPOSED ||
               event.window.event == SDL_WINDOWEVENT_SHOWN ||
               event.window.event == SDL_WINDOWEVENT_RESTORED;
      default:
        return false;
    }
  }

  // Where the window's client area lies on the screen now; the window's thread.
  void Placed(SDL_Window* window) {
    if (!window) return;
    int left = 0, top = 0;
    SDL_GetWindowPosition(window, &left, &top);
    reader_.Placed(left, top, scale_);
  }

  void Present(SDL_Renderer* renderer, SDL_Texture* texture) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      ReadVisiblePage([&](const Colour* page) { ScalePage(page, scale_, pixels, pitch); });
      SDL_UnlockTexture(texture);
    }
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    MarkKeyStage(KeyStage::Put);
  }

  WindowThread thread_;
  int scale_ = 1;  // set before the window opens: each pixel of the page a scale_ x scale_ block
  std::atomic<bool> quit_{false};
  std::atomic<bool> dirty_{false};
  KeyEvents key_events_;            // the window's thread only
  bool raw_press_ = false;          // the window's thread only: X's press of the key to be named
  bool reader_took_press_ = false;  // the window's thread only: the reader took that press
  std::atomic<double> refresh_rate_{0};
  std::atomic<Uint32> wake_event_{SDL_USEREVENT};
  const int wake_fd_;
  const int closing_fd_;
  std::mutex wake_lock_;
  bool sdl_wakes_ = false;  // the window's thread takes SDL events as wake-ups
  // Written by the window's thread before it reports the window open.
  int x_fd_ = -1;
  bool wayland_ = false;
  bool close_requested_ = false;  // the window's thread's: a close request came
  XRetrace retrace_;              // then awaited on the game's thread only
  bool retrace_started_ = false;
  // The game's thread only.
  bool use_retrace_ = false;
  std::string title_;        // written before the window opens
  ScreenReaderLink reader_;  // started and stopped by the window's thread
};

}  // namespace

std::atomic<bool> screen_saver_allowed{false};
XRetrace::Wait last_retrace_wait;
std::uint32_t retrace_resource = 0;

int KeyDownCodeOf(const std::string& key, bool alt, bool ctrl, bool num_lock) {
  SDL_Keysym keysym{};
  if (key.size() == 1) {
    keysym.sym = static_cast<unsigned char>(key[0]);
    keysym.scancode = SDL_GetScancodeFromName(SDL_GetKeyName(keysym.sym));
  } else {
    keysym.scancode = SDL_GetScancodeFromName(key.c_str());
    keysym.sym = SDL_SCANCODE_TO_KEYCODE(keysym.scancode);
  }
  keysym.mod = static_cast<Uint16>((alt ? KMOD_LALT : 0) | (ctrl ? KMOD_LCTRL : 0) |
                                   (num_lock ? KMOD_NUM : 0));
  return KeyDownCode(PressOf(keysym));
}

void QuitEventOn(bool wayland, bool after_close_request) {
  HandleQuit(wayland, after_close_request);
}

std::unique_ptr<WindowBackend> MakeSdlWindow() {
  return std::make_unique<SdlWindow>();
}
