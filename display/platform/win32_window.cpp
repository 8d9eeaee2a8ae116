// The window users see on Windows: a Win32 window owned by a thread of its own, which
// pumps the window's messages, shows the visible page when Windows asks for a paint and
// feeds the key queue. The only part of the program that knows Win32's windows.
#include <windows.h>
// After windows.h, which it needs.
#include <dwmapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/cp437.h"
#include "display/key_queue.h"
#include "display/key_translation.h"
#include "display/platform/msaa_screen.h"
#include "display/platform/system_window.h"
#include "display/platform/win32_system_dlls.h"
#include "display/platform/window_thread.h"
#include "display/window_scale.h"

namespace {

constexpr UINT kShowPage = WM_APP + 1;   // the game's thread: the visible page has changed
constexpr UINT kQuit = WM_APP + 2;       // the game's thread: close the window
constexpr UINT kShowWords = WM_APP + 3;  // the game's thread: words handed over
constexpr UINT kSayShown = WM_APP + 4;   // a reader came: say what the screen shows
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The virtual keys Windows names, as the key translation knows them.
struct NamedKey {
  WPARAM key;
  PressedKey pressed;
};
constexpr NamedKey kNamedKeys[] = {
    {VK_BACK, PressedKey::Backspace},
    {VK_TAB, PressedKey::Tab},
    {VK_ESCAPE, PressedKey::Escape},
    {VK_F1, PressedKey::F1},
    {VK_F2, PressedKey::F2},
    {VK_F3, PressedKey::F3},
    {VK_F4, PressedKey::F4},
    {VK_F5, PressedKey::F5},
    {VK_F6, PressedKey::F6},
    {VK_F7, PressedKey::F7},
    {VK_F8, PressedKey::F8},
    {VK_F9, PressedKey::F9},
    {VK_F10, PressedKey::F10},
    {VK_F11, PressedKey::F11},
    {VK_F12, PressedKey::F12},
    {VK_SHIFT, PressedKey::Modifier},
    {VK_CONTROL, PressedKey::Modifier},
    {VK_MENU, PressedKey::Modifier},
    {VK_LSHIFT, PressedKey::Modifier},
    {VK_RSHIFT, PressedKey::Modifier},
    {VK_LCONTROL, PressedKey::Modifier},
    {VK_RCONTROL, PressedKey::Modifier},
    {VK_LMENU, PressedKey::Modifier},
    {VK_RMENU, PressedKey::Modifier},
    {VK_LWIN, PressedKey::Modifier},
    {VK_RWIN, PressedKey::Modifier},
    {VK_CAPITAL, PressedKey::Modifier},
    {VK_NUMLOCK, PressedKey::Modifier},
    {VK_SCROLL, PressedKey::Modifier},
    {VK_NUMPAD0, PressedKey::Keypad0},
    {VK_NUMPAD1, PressedKey::Keypad1},
    {VK_NUMPAD2, PressedKey::Keypad2},
    {VK_NUMPAD3, PressedKey::Keypad3},
    {VK_NUMPAD4, PressedKey::Keypad4},
    {VK_NUMPAD5, PressedKey::Keypad5},
    {VK_NUMPAD6, PressedKey::Keypad6},
    {VK_NUMPAD7, PressedKey::Keypad7},
    {VK_NUMPAD8, PressedKey::Keypad8},
    {VK_NUMPAD9, PressedKey::Keypad9},
    {VK_DECIMAL, PressedKey::KeypadPeriod},
    {VK_MULTIPLY, PressedKey::KeypadOther},
    {VK_ADD, PressedKey::KeypadOther},
    {VK_SUBTRACT, PressedKey::KeypadOther},
    {VK_DIVIDE, PressedKey::KeypadOther},
    {VK_PAUSE, PressedKey::Other},
    {VK_APPS, PressedKey::Other},
    {VK_SNAPSHOT, PressedKey::Other},
    {VK_CANCEL, PressedKey::Other},
};

// The keys the grey block and the keypad share: Windows tells them apart by the extended
// flag, which only the grey keys carry. Without Num Lock (or with Shift) the keypad sends
// these.
struct SharedKey {
  WPARAM key;
  PressedKey grey;
  PressedKey keypad;
};
constexpr SharedKey kSharedKeys[] = {
    {VK_INSERT, PressedKey::Insert, PressedKey::Keypad0},
    {VK_END, PressedKey::End, PressedKey::Keypad1},
    {VK_DOWN, PressedKey::Down, PressedKey::Keypad2},
    {VK_NEXT, PressedKey::PageDown, PressedKey::Keypad3},
    {VK_LEFT, PressedKey::Left, PressedKey::Keypad4},
    {VK_CLEAR, PressedKey::Other, PressedKey::Keypad5},
    {VK_RIGHT, PressedKey::Right, PressedKey::Keypad6},
    {VK_HOME, PressedKey::Home, PressedKey::Keypad7},
    {VK_UP, PressedKey::Up, PressedKey::Keypad8},
    {VK_PRIOR, PressedKey::PageUp, PressedKey::Keypad9},
    {VK_DELETE, PressedKey::Delete, PressedKey::KeypadPeriod},
};

bool Down(int key) {
  return GetKeyState(key) < 0;
}

// A key press Windows reports, as the key translation knows it.
Keystroke PressOf(WPARAM key, LPARAM flags) {
  Keystroke press;
  // AltGr comes as Ctrl and the right Alt; what it types arrives as a character.
  const bool alt_gr = Down(VK_RMENU) && Down(VK_LCONTROL);
  press.alt = Down(VK_MENU) && !alt_gr;
  press.ctrl = Down(VK_CONTROL) && !alt_gr;
  press.num_lock = GetKeyState(VK_NUMLOCK) & 1;
  const bool extended = flags & (1 << 24);
  if (key == 0 || key == 0xFF) {
    press.key = PressedKey::Unnamed;
    return press;
  }
  if (key >= 'A' && key <= 'Z') {
    press.key = alt_gr ? PressedKey::Typing : PressedKey::Letter;
    press.letter = static_cast<char>('a' + (key - 'A'));
    return press;
  }
  if (key >= VK_F13 && key <= VK_F24) press.key = PressedKey::Other;
  if (key >= VK_BROWSER_BACK && key <= VK_LAUNCH_APP2) press.key = PressedKey::Other;
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) press.key = named.pressed;
  }
  for (const SharedKey& shared : kSharedKeys) {
    if (shared.key == key) press.key = extended ? shared.grey : shared.keypad;
  }
  // Of the two Enter keys, the keypad's is the extended one.
  if (key == VK_RETURN) press.key = extended ? PressedKey::KeypadEnter : PressedKey::Enter;
  // Without Num Lock the keypad's keys are its grey keys' twins.
  if (press.key >= PressedKey::Keypad0 && press.key <= PressedKey::KeypadPeriod && !extended &&
      key != VK_DECIMAL && (key < VK_NUMPAD0 || key > VK_NUMPAD9)) {
    press.num_lock = false;
  }
  return press;
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// A function of user32 that older Windows lack, or null.
template <typename Function>
Function User32(const char* name) {
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The dots per inch of the monitor the window is on (Windows 10 1607 on), or else the
// system's.
UINT DpiOf(HWND window) {
  static const auto dpi_for_window = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (dpi_for_window) return dpi_for_window(window);
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The window's outer size for a client area of `width` x `height` at `dpi`: the frame grows
// with the monitor's dots per inch.
SIZE FrameFor(int width, int height, UINT dpi) {
  static const auto adjust_for_dpi =
      User32<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, width, height};
  if (!adjust_for_dpi || !adjust_for_dpi(&frame, kStyle, FALSE, 0, dpi))
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The scale for `dpi` at which the window, frame and all, fits the work area of `monitor`.
// Sets the window's outer size for it in `size`, and the work area in `work`.
int ScaleOn(HMONITOR monitor, UINT dpi, SIZE& size, RECT& work) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  work = info.rcWork;
  const SIZE frame = FrameFor(0, 0, dpi);
  const int k =
      WindowScale(dpi, {work.right - work.left - frame.cx, work.bottom - work.top - frame.cy});
  size = FrameFor(PageWidth * k, PageHeight * k, dpi);
  return k;
}

// Places the window's frame at (x, y), `size` large, and makes sure of a client area of
// `side` x `side`: where the frame Windows draws is not the one reckoned for the dots per
// inch, the size is mended by the difference. `held` becomes the size placed, which the
// window then keeps.
void Place(HWND window, int x, int y, SIZE size, int side, SIZE& held) {
  held = size;
  SetWindowPos(window, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  if (!GetClientRect(window, &client) || (client.right == side && client.bottom == side)) return;
  held = {size.cx + side - client.right, size.cy + side - client.bottom};
  SetWindowPos(window, nullptr, 0, 0, held.cx, held.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return wide;
}

class Win32Window final : public WindowBackend {
 public:
  ~Win32Window() override {
    Close();
    if (flusher_.joinable()) {
      {
        std::lock_guard guard(flush_lock_);
        flush_stop_ = true;
      }
      flush_changed_.notify_all();
      flusher_.join();
    }
  }

  bool Open(const std::string& title) override {
    quit_ = false;
    // Before the window's thread has Windows load what a window needs.
    LoadDllsFromSystem32Only();
    if (!thread_.Start([this, title] { Run(title); })) return false;
    // A termination request ends the wait, as on every system.
    if (thread_.AwaitOpened(CloseRequested) == Phase::Open && !CloseRequested()) return true;
    Close();
    return false;
  }

  bool ThreadLeftRunning() override { return thread_.LeftRunning(); }

  void Close() override {
    if (!thread_.Running()) return;
    quit_ = true;
    // A thread still opening sees quit_ once it has its window, and ends.
    if (const HWND window = window_) PostMessageW(window, kQuit, 0, 0);
    // A thread that stays to the end of the session is not waited for.
    thread_.End(std::chrono::seconds(2), [this] { return parked_.load(); });
  }

  void ShowVisiblePage() override {
    if (const HWND window = window_) PostMessageW(window, kShowPage, 0, 0);
  }

  double RefreshRate() override { return refresh_rate_; }

  bool WantsWords() override { return words_wanted_; }

  void ShowWords(const ScreenWords& words) override {
    {
      std::lock_guard guard(words_lock_);
      words_.push_back(words);
    }
    if (const HWND window = window_) PostMessageW(window, kShowWords, 0, 0);
  }

  // Wakes a wait for DwmFlush while the run is closing.
  void Closing(bool closing) override {
    std::lock_guard guard(flush_lock_);
    closing_ = closing;
    flush_changed_.notify_all();
  }

  // DwmFlush waits for the compositor's next frame, which follows the display's retrace.
  // It runs on a thread of its own, so that the wait ends after two frames whatever
  // DwmFlush does. Where it returns at once three times in a row (no compositor, or
  // Wine), the wait sleeps a frame instead.
  bool AwaitRetrace() override {
    if (!flush_waits_) return false;
    // Two frames, of a rate taken between 10 and 500 per second: never more than 200 ms.
    const double rate = refresh_rate_ > 0 ? std::clamp(refresh_rate_.load(), 10.0, 500.0) : 60.0;
    const auto frame = std::chrono::microseconds(static_cast<long long>(1e6 / rate));
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock guard(flush_lock_);
    if (!flusher_.joinable()) flusher_ = std::thread(&Win32Window::Flush, this);
    const std::uint64_t asked = flush_asked_ = std::max(flush_asked_, flush_done_) + 1;
    flush_changed_.notify_all();
    if (!flush_changed_.wait_for(guard, 2 * frame,
                                 [&] { return closing_ || flush_done_ >= asked; }) ||
        closing_) {
      return true;  // two frames passed first, or the run is closing
    }
    if (flush_failed_) {
      flush_waits_ = false;
      return false;
    }
    if (std::chrono::steady_clock::now() - start < std::chrono::microseconds(500)) {
      if (++quick_flushes_ >= 3) flush_waits_ = false;
      return false;
    }
    quick_flushes_ = 0;
    return true;
  }

 private:
  using Phase = WindowThread::Phase;

  // The retrace's own thread: a DwmFlush for every wait asked for.
  void Flush() {
    std::unique_lock guard(flush_lock_);
    for (;;) {
      flush_changed_.wait(guard, [&] { return flush_stop_ || flush_asked_ > flush_done_; });
      if (flush_stop_) return;
      const std::uint64_t asked = flush_asked_;
      guard.unlock();
      // Without dwmapi.dll in System32, a failed flush: the wait sleeps a frame instead.
      static const auto flush = System32Function<decltype(DwmFlush)>(L"dwmapi.dll", "DwmFlush");
      const bool failed = !flush || FAILED(flush());
      guard.lock();
      flush_failed_ = failed;
      flush_done_ = asked;
      flush_changed_.notify_all();
    }
  }

  void Run(const std::string& title) {
    // Readers in other processes call the screen's accessible object through this
    // thread's messages.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    title_ = title;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Win32Window::Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    // The program's icon, from its resources (id 1), when it has one.
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.lpszClassName = L"Zwickelspiel";
    RegisterClassExW(&window_class);  // fails harmlessly when already registered

    // Created hidden on the primary monitor, then sized for the dots per inch of the
    // monitor it is on.
    const HWND window =
        CreateWindowExW(0, window_class.lpszClassName, Wide(title).c_str(), kStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, PageWidth, PageHeight, nullptr, nullptr, instance, this);
    if (window) {
      SIZE size{};
      RECT work{};
      scale_ =
          ScaleOn(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), DpiOf(window), size, work);
      Place(window, work.left + (work.right - work.left - size.cx) / 2,
            work.top + (work.bottom - work.top - size.cy) / 2, size, PageWidth * scale_,
            held_size_);
    }
    if (!window) {
      if (com) CoUninitialize();
      thread_.Set(Phase::Failed);
      return;
    }
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    // 0 and 1 stand for the hardware's default rate, which Windows does not tell.
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
      refresh_rate_ = mode.dmDisplayFrequency;
    window_ = window;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    thread_.Set(Phase::Open);
    if (ScreenReaderIsOn()) StartScreen(window);

    Serve();
    window_ = nullptr;
    words_wanted_ = false;
    screen_.reset();
    DestroyWindow(window);
    if (com) CoUninitialize();
    thread_.Set(Phase::Finished);
  }

  // Serves the window's messages until the game closes the window.
  void Serve() {
    MSG message;
    while (!quit_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      // A key press and the character it typed arrive together.
      if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) key_events_.End();
    }
  }

  // The Windows session ends, and Windows may end the process as soon as this returns: the
  // run ends as by the close button, whatever the game waits for. Meanwhile the window is
  // served as before; once the game has closed it, this thread stays here for good, and
  // the game closes its log and ends the process itself.
  void EndWithTheSession() {
    RequestClose();
    Serve();
    parked_ = true;
    for (;;) Sleep(INFINITE);
  }

  // Screen readers set the system's flag; a reader that asks for the window's object
  // without it is served all the same.
  static bool ScreenReaderIsOn() {
    BOOL on = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &on, 0) && on;
  }

  // From now on the game hands its words over; the window's thread.
  void StartScreen(HWND window) {
    if (screen_) return;
    // Every page shown from here on is handed over after these words.
    const ScreenWords shown = VisibleWords([this] {
      std::lock_guard guard(words_lock_);
      words_wanted_ = true;
      words_.clear();
    });
    screen_ = std::make_unique<MsaaScreen>(window, title_, shown);
    PostMessageW(window, kSayShown, 0, 0);
  }

  void TakeWords() {
    std::vector<ScreenWords> words;
    {
      std::lock_guard guard(words_lock_);
      words.swap(words_);
    }
    if (screen_) {
      for (const ScreenWords& shown : words) screen_->Show(shown);
    }
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<CREATESTRUCTW*>(l);
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(window, message, w, l) : DefWindowProcW(window, message, w, l);
  }

  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_PAINT:
        Paint(window);
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the page covers the whole client area
      case WM_DPICHANGED:
        // Moved to a monitor of other dots per inch: the size for its scale, where Windows
        // suggests, so that the window stays on the monitor it was dragged to.
        if (!l) return DefWindowProcW(window, message, w, l);
        MovedToDpi(window, LOWORD(w), *reinterpret_cast<const RECT*>(l));
        return 0;
      case kShowPage:
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        return 0;
      case kQuit:
        return 0;  // the loop sees quit_
      case WM_GETOBJECT:
        if (static_cast<LONG>(l) != OBJID_CLIENT) return DefWindowProcW(window, message, w, l);
        StartScreen(window);
        return screen_->Answer(w);
      case WM_SETTINGCHANGE:
        if (w == SPI_SETSCREENREADER && ScreenReaderIsOn()) StartScreen(window);
        return DefWindowProcW(window, message, w, l);
      case kShowWords:
        TakeWords();
        return 0;
      case kSayShown:
        if (screen_) screen_->Say();
        return 0;
      case WM_SETFOCUS:
        // Readers follow the focus into the window, to the news.
        if (screen_) screen_->Focused();
        return DefWindowProcW(window, message, w, l);
      case WM_QUERYENDSESSION:
        return TRUE;  // the run can end with the session, at any moment
      case WM_ENDSESSION:
        if (w) EndWithTheSession();
        return 0;
      case WM_SYSCOMMAND:
        // The window keeps its size: no maximise, not even from the system menu's command.
        if ((w & 0xFFF0) == SC_MAXIMIZE) return 0;
        return DefWindowProcW(window, message, w, l);
      case WM_WINDOWPOSCHANGING: {
        // The window keeps the size it placed itself at, whoever asks for another. (Wine
        // passes on the X server's word on the window's size, and the word on the size
        // before may come after the one asked for.) Minimised, Windows' size holds.
        auto* place = reinterpret_cast<WINDOWPOS*>(l);
        if (held_size_.cx > 0 && !(place->flags & SWP_NOSIZE) && !IsIconic(window)) {
          place->cx = held_size_.cx;
          place->cy = held_size_.cy;
        }
        return DefWindowProcW(window, message, w, l);
      }
      case WM_SIZE:
        // A maximise that came by another way (a program's ShowWindow) is undone at once.
        if (w == SIZE_MAXIMIZED) ShowWindow(window, SW_RESTORE);
        return 0;
      case WM_CLOSE:
        // The close button, or the system menu's Close: a key for the game to read.
        PushKey(CloseRequest);
        return 0;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        key_events_.RawPress();
        key_events_.Press(PressOf(w, l));
        // Alt+F4 gave the close key already; F10 and Alt open no menu.
        return 0;
      case WM_SYSKEYUP:
        return 0;
      case WM_CHAR:
        Typed(static_cast<char16_t>(w));
        return 0;
      case WM_SYSCHAR:
        // Alt+Space still opens the system menu; other Alt+characters do not beep.
        return w == L' ' ? DefWindowProcW(window, message, w, l) : 0;
      default:
        return DefWindowProcW(window, message, w, l);
    }
  }

  void Typed(char16_t unit) {
    if (unit >= 0xD800 && unit < 0xDC00) {
      high_surrogate_ = unit;
      return;
    }
    char32_t c = unit;
    if (unit >= 0xDC00 && unit < 0xE000) {
      if (!high_surrogate_) return;
      c = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
    }
    high_surrogate_ = 0;
    std::string text;
    AppendUtf8(text, c);
    key_events_.Text(text);
  }

  void MovedToDpi(HWND window, UINT dpi, const RECT& suggested) {
    SIZE size{};
    RECT work{};
    scale_ = ScaleOn(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST), dpi, size, work);
    Place(window, suggested.left, suggested.top, size, PageWidth * scale_, held_size_);
    InvalidateRect(window, nullptr, FALSE);
  }

  void Paint(HWND window) {
    PAINTSTRUCT paint;
    const HDC context = BeginPaint(window, &paint);
    const int width = PageWidth * scale_, height = PageHeight * scale_;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // 0x00RRGGBB is Windows' own order for 32-bit pixels: the page goes out as it is, each
    // pixel a block of the window's scale.
    shown_.resize(static_cast<std::size_t>(width) * height);
    ReadVisiblePage([&](const Colour* page) {
      ScalePage(page, scale_, shown_.data(), width * static_cast<std::ptrdiff_t>(sizeof(Colour)));
    });
    SetDIBitsToDevice(context, 0, 0, width, height, 0, 0, 0, height, shown_.data(), &info,
                      DIB_RGB_COLORS);
    EndPaint(window, &paint);
  }

  WindowThread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> parked_{false};  // the window's thread stays to the end of the session
  std::atomic<HWND> window_{nullptr};
  std::atomic<double> refresh_rate_{0};
  KeyEvents key_events_;                // the window's thread only
  char16_t high_surrogate_ = 0;         // the window's thread only
  int scale_ = 1;                       // the window's thread only: each pixel a block
  SIZE held_size_{};                    // the window's thread only: its frame's, once placed
  std::vector<Colour> shown_;           // the window's thread only: the page at that scale
  std::string title_;                   // the window's thread only
  std::unique_ptr<MsaaScreen> screen_;  // the window's thread only, once a reader came
  std::atomic<bool> words_wanted_{false};
  std::mutex words_lock_;
  std::vector<ScreenWords> words_;  // handed over by the game, not yet taken
  // The game's thread only.
  bool flush_waits_ = true;
  int quick_flushes_ = 0;
  // The retrace's thread and the game's thread, under flush_lock_.
  std::thread flusher_;
  std::mutex flush_lock_;
  std::condition_variable flush_changed_;
  std::uint64_t flush_asked_ = 0, flush_done_ = 0;
  bool flush_failed_ = false, flush_stop_ = false;
  bool closing_ = false;  // told under the display lock, then under flush_lock_
};

}  // namespace

// The program's manifest tells Windows that the window sizes itself for each monitor's
// dots per inch, so that Windows never stretches it.
std::unique_ptr<WindowBackend> MakeSystemWindow() {
  return std::make_unique<Win32Window>();
}
