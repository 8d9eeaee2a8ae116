// The SDL2 window. All SDL work happens on the window's own thread: video initialisation,
// the window, the renderer, the streaming texture and the event loop. The game's thread
// never calls SDL or touches the window's X connection: it wakes the window's thread
// through an eventfd, and awaits the retrace on an X connection of its own.
#include "display/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "display/key_queue.h"
#include "display/x11_errors.h"
#include "display/x11_retrace.h"

namespace {

// Extended codes of keys that give no character, in the PC keyboard convention. Keys
// without a code of their own add OtherKey (see key_queue.h).
struct ExtendedKey {
  SDL_Keycode key;
  int code;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, 'H'},     {SDLK_DOWN, 'P'},   {SDLK_LEFT, 'K'},   {SDLK_RIGHT, 'M'},
    {SDLK_HOME, 'G'},   {SDLK_END, 'O'},    {SDLK_PAGEUP, 'I'}, {SDLK_PAGEDOWN, 'Q'},
    {SDLK_INSERT, 'R'}, {SDLK_DELETE, 'S'}, {SDLK_F1, 59},      {SDLK_F2, 60},
    {SDLK_F3, 61},      {SDLK_F4, 62},      {SDLK_F5, 63},      {SDLK_F6, 64},
    {SDLK_F7, 65},      {SDLK_F8, 66},      {SDLK_F9, 67},      {SDLK_F10, 68},
    {SDLK_F11, 133},    {SDLK_F12, 134},
};

// The keypad with Num Lock off gives the grey keys' codes; with Num Lock on its keys type
// characters, which arrive as text. Matched by position, whatever the layout.
struct KeypadKey {
  SDL_Scancode key;
  int code;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_8, 'H'},      {SDL_SCANCODE_KP_2, 'P'}, {SDL_SCANCODE_KP_4, 'K'},
    {SDL_SCANCODE_KP_6, 'M'},      {SDL_SCANCODE_KP_7, 'G'}, {SDL_SCANCODE_KP_1, 'O'},
    {SDL_SCANCODE_KP_9, 'I'},      {SDL_SCANCODE_KP_3, 'Q'}, {SDL_SCANCODE_KP_0, 'R'},
    {SDL_SCANCODE_KP_PERIOD, 'S'}, {SDL_SCANCODE_KP_5, 'L'},
};

// Keys that give a control character.
struct ControlKey {
  SDL_Keycode key;
  int code;
};
constexpr ControlKey kControlKeys[] = {
    {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9}, {SDLK_ESCAPE, 27},
};

// Keys that only change what other keys do.
constexpr SDL_Keycode kModifierKeys[] = {
    SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL,    SDLK_RCTRL,        SDLK_LALT,       SDLK_RALT,
    SDLK_LGUI,   SDLK_RGUI,   SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK, SDLK_MODE,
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

template <class Table, class Key>
const auto* Find(const Table& table, Key key) {
  for (const auto& entry : table) {
    if (entry.key == key) return &entry;
  }
  return static_cast<decltype(&table[0])>(nullptr);
}

// The key code a key press adds, or 0 when it adds nothing here: characters arrive as
// text input, and modifiers alone give nothing. Alt+Enter, the full-screen switch, is
// ignored, since this window never leaves its size.
int KeyDownCode(const SDL_Keysym& keysym) {
  const bool alt = keysym.mod & KMOD_ALT;
  const bool ctrl = keysym.mod & KMOD_CTRL;
  const bool num_lock = keysym.mod & KMOD_NUM;
  if (alt && keysym.sym == SDLK_F4) return CloseRequest;
  if (alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) return 0;
  if (const auto* control = Find(kControlKeys, keysym.sym)) return control->code;
  if (ctrl && !alt && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return keysym.sym - SDLK_a + 1;
  if (const auto* extended = Find(kExtendedKeys, keysym.sym))
    return NonCharacterKey + extended->code;
  if (keysym.scancode >= SDL_SCANCODE_KP_DIVIDE && keysym.scancode <= SDL_SCANCODE_KP_PERIOD) {
    const auto* keypad = Find(kKeypadKeys, keysym.scancode);
    return keypad && !num_lock ? NonCharacterKey + keypad->code : 0;
  }
  if (std::ranges::find(kModifierKeys, keysym.sym) != std::end(kModifierKeys)) return 0;
  // Keys SDL names by position type no character: Pause, Menu, F13 and up, media keys.
  return keysym.sym & SDLK_SCANCODE_MASK ? OtherKey : 0;
}

class SdlWindow final : public WindowBackend {
 public:
  SdlWindow() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~SdlWindow() override {
    Close();
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  bool Open(const std::string& title) override {
    if (wake_fd_ < 0) return false;
    quit_ = false;
    SetPhase(Phase::Opening);
    try {
      thread_ = std::thread(&SdlWindow::Run, this, title);
    } catch (const std::system_error&) {
      return false;
    }
    // Polled: a display lost while opening can leave the window's thread parked in Xlib,
    // where it never reports back.
    std::unique_lock guard(phase_lock_);
    while (!phase_changed_.wait_for(guard, std::chrono::milliseconds(10),
                                    [&] { return phase_ != Phase::Opening; })) {
      if (DisplayWasLost()) break;
    }
    const Phase phase = phase_;
    guard.unlock();
    if (phase == Phase::Open && !DisplayWasLost()) {
      if (!x_display_name_.empty() && retrace_.Start(x_display_name_, x_window_)) {
        use_retrace_ = true;
      }
      return true;
    }
    EndThread();
    return false;
  }

  void Close() override {
    retrace_.Stop();
    use_retrace_ = false;
    if (!thread_.joinable()) return;
    quit_ = true;
    Wake();
    EndThread();
  }

  void ShowVisiblePage() override {
    dirty_ = true;
    Wake();
  }

  double RefreshRate() override { return refresh_rate_; }

  bool AwaitRetrace() override {
    if (!use_retrace_) return false;
    const double rate = refresh_rate_ > 0 ? refresh_rate_.load() : 60.0;
    const XRetrace::Outcome outcome =
        retrace_.Await(std::chrono::microseconds(static_cast<long>(1e6 / rate)));
    last_retrace_wait = retrace_.last_wait();
    switch (outcome) {
      case XRetrace::Outcome::Retrace:
      case XRetrace::Outcome::TimedOut:
        return true;
      case XRetrace::Outcome::Lost:
        DisplayLost();
        return true;
      case XRetrace::Outcome::Unavailable:
        break;
    }
    use_retrace_ = false;
    return false;
  }

 private:
  enum class Phase { Opening, Open, Failed, Finished };

  void SetPhase(Phase phase) {
    std::lock_guard guard(phase_lock_);
    phase_ = phase;
    phase_changed_.notify_all();
  }

  // Joins the window's thread once it has finished. After a lost display it may never
  // finish (parked in Xlib for good), so it is then left to the end of the process, which
  // is moments away; so is one that does not finish within two seconds.
  void EndThread() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::unique_lock guard(phase_lock_);
    while (phase_ != Phase::Failed && phase_ != Phase::Finished && !DisplayWasLost() &&
           std::chrono::steady_clock::now() < deadline) {
      // Polled: a parked thread reports nothing.
      phase_changed_.wait_for(guard, std::chrono::milliseconds(10));
    }
    const bool finished = phase_ == Phase::Failed || phase_ == Phase::Finished;
    guard.unlock();
    if (finished) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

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
    // A 300 x 300 picture needs no graphics driver: the window's own X11 framebuffer
    // serves the software renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A game that waits for a move has no reason to keep the screen from locking.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    GuardXlibErrors(DisplayLost);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      SetPhase(Phase::Failed);
      return;
    }
    // Without a display, SDL falls back to drivers that show nothing; those count as none.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real_display =
        driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (real_display) {
      window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                PageWidth, PageHeight, SDL_WINDOW_SHOWN);
    }
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    // XRGB: the top byte of a colour is never shown.
    if (renderer) {
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  PageWidth, PageHeight);
    }
    if (!texture || DisplayWasLost()) {
      if (DisplayWasLost()) return;  // SDL is left as it is, as at the end of Run
      if (renderer) SDL_DestroyRenderer(renderer);
      if (window) SDL_DestroyWindow(window);
      SDL_Quit();
      SetPhase(Phase::Failed);
      return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
      x_fd_ = XlibConnectionFd(info.info.x11.display);
      x_display_name_ = XlibDisplayName(info.info.x11.display);
      x_window_ = static_cast<std::uint32_t>(info.info.x11.window);
    }
    SetWindowIcon(window);
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0) {
      refresh_rate_ = mode.refresh_rate;
    }
    screen_saver_allowed = SDL_IsScreenSaverEnabled();
    wake_event_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    if (x_fd_ < 0) {
      std::lock_guard guard(wake_lock_);
      sdl_wakes_ = true;
    }
    SetPhase(Phase::Open);

    HandleEvents(renderer, texture);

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
    SetPhase(Phase::Finished);
  }

  // Handles events and shows pages until the game closes the window or the display goes.
  void HandleEvents(SDL_Renderer* renderer, SDL_Texture* texture) {
    Present(renderer, texture);
    while (!quit_ && !DisplayWasLost()) {
      bool repaint = false;
      SDL_Event event;
      while (SDL_PollEvent(&event)) repaint |= Handle(event);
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
        PushTypedText(event.text.text);
        return false;
      case SDL_KEYDOWN:
        if (const int code = KeyDownCode(event.key.keysym)) PushKey(code);
        return false;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) PushKey(CloseRequest);
        return event.window.event == SDL_WINDOWEVENT_EXPOSED ||
               event.window.event == SDL_WINDOWEVENT_SHOWN ||
               event.window.event == SDL_WINDOWEVENT_RESTORED;
      default:
        return false;
    }
  }

  void Present(SDL_Renderer* renderer, SDL_Texture* texture) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      ReadVisiblePage([&](const Colour* page) {
        for (int y = 0; y < PageHeight; ++y) {
          std::memcpy(static_cast<char*>(pixels) + y * pitch, page + y * PageWidth,
                      PageWidth * sizeof(Colour));
        }
      });
      SDL_UnlockTexture(texture);
    }
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }

  std::thread thread_;
  std::mutex phase_lock_;
  std::condition_variable phase_changed_;
  Phase phase_ = Phase::Finished;
  std::atomic<bool> quit_{false};
  std::atomic<bool> dirty_{false};
  std::atomic<double> refresh_rate_{0};
  std::atomic<Uint32> wake_event_{SDL_USEREVENT};
  const int wake_fd_;
  std::mutex wake_lock_;
  bool sdl_wakes_ = false;  // the window's thread takes SDL events as wake-ups
  // Written by the window's thread before it reports the window open.
  int x_fd_ = -1;
  std::string x_display_name_;
  std::uint32_t x_window_ = 0;
  // The game's thread only.
  XRetrace retrace_;
  bool use_retrace_ = false;
};

}  // namespace

std::atomic<bool> screen_saver_allowed{false};
XRetrace::Wait last_retrace_wait;

int KeyDownCodeOf(const std::string& key, bool alt, bool ctrl, bool num_lock) {
  SDL_Keysym keysym{};
  keysym.scancode = SDL_GetScancodeFromName(key.c_str());
  keysym.sym = key.size() == 1 ? static_cast<unsigned char>(key[0])
                               : SDL_SCANCODE_TO_KEYCODE(keysym.scancode);
  keysym.mod = static_cast<Uint16>((alt ? KMOD_LALT : 0) | (ctrl ? KMOD_LCTRL : 0) |
                                   (num_lock ? KMOD_NUM : 0));
  return KeyDownCode(keysym);
}

std::unique_ptr<WindowBackend> MakeSdlWindow() {
  return std::make_unique<SdlWindow>();
}
