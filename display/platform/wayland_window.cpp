// The Wayland window. All Wayland work happens on the window's own thread: the connection,
// the surface, its buffers, the keyboard and the event loop. The game's thread never
// touches the connection: it wakes the window's thread through an eventfd, and awaits a
// frame of the compositor on a condition variable that the window's thread signals when
// the compositor reports one.
#include "display/platform/wayland_window.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "display/key_queue.h"
#include "display/key_stages.h"
#include "display/key_translation.h"
#include "display/platform/screen_reader_link.h"
#include "display/platform/wayland_libdecor_frame.h"
#include "display/platform/window_thread.h"
#include "display/reader_keys.h"
#include "display/window_scale.h"
#include "presentation-time-client-protocol.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

WaylandFrameWait last_wayland_frame_wait;
std::int64_t last_page_shown_at = 0;

// The protocol's request of the same name hides the type.
using Feedback = struct wp_presentation_feedback;

namespace {

// How long the start may wait for the compositor's answers: a socket that accepts and
// never answers must not hold the game.
constexpr std::chrono::seconds kStartPatience{2};
// The longest retrace wait, whatever the frame.
constexpr std::chrono::milliseconds kLongestWait{200};

// The keys xkbcommon names by their symbol, as the key translation knows them.
struct NamedKey {
  xkb_keysym_t sym;
  PressedKey key;
};
constexpr NamedKey kNamedKeys[] = {
    {XKB_KEY_Return, PressedKey::Enter},  {XKB_KEY_BackSpace, PressedKey::Backspace},
    {XKB_KEY_Tab, PressedKey::Tab},       {XKB_KEY_ISO_Left_Tab, PressedKey::Tab},
    {XKB_KEY_Escape, PressedKey::Escape}, {XKB_KEY_Up, PressedKey::Up},
    {XKB_KEY_Down, PressedKey::Down},     {XKB_KEY_Left, PressedKey::Left},
    {XKB_KEY_Right, PressedKey::Right},   {XKB_KEY_Home, PressedKey::Home},
    {XKB_KEY_End, PressedKey::End},       {XKB_KEY_Prior, PressedKey::PageUp},
    {XKB_KEY_Next, PressedKey::PageDown}, {XKB_KEY_Insert, PressedKey::Insert},
    {XKB_KEY_Delete, PressedKey::Delete}, {XKB_KEY_F1, PressedKey::F1},
    {XKB_KEY_F2, PressedKey::F2},         {XKB_KEY_F3, PressedKey::F3},
    {XKB_KEY_F4, PressedKey::F4},         {XKB_KEY_F5, PressedKey::F5},
    {XKB_KEY_F6, PressedKey::F6},         {XKB_KEY_F7, PressedKey::F7},
    {XKB_KEY_F8, PressedKey::F8},         {XKB_KEY_F9, PressedKey::F9},
    {XKB_KEY_F10, PressedKey::F10},       {XKB_KEY_F11, PressedKey::F11},
    {XKB_KEY_F12, PressedKey::F12},
};

// The keypad, matched by the key's place whatever the layout and Num Lock.
struct KeypadKey {
  const char* name;  // the key's name in the keymap
  PressedKey key;
};
constexpr KeypadKey kKeypadKeys[] = {
    {"KP0", PressedKey::Keypad0},       {"KP1", PressedKey::Keypad1},
    {"KP2", PressedKey::Keypad2},       {"KP3", PressedKey::Keypad3},
    {"KP4", PressedKey::Keypad4},       {"KP5", PressedKey::Keypad5},
    {"KP6", PressedKey::Keypad6},       {"KP7", PressedKey::Keypad7},
    {"KP8", PressedKey::Keypad8},       {"KP9", PressedKey::Keypad9},
    {"KPDL", PressedKey::KeypadPeriod}, {"KPEN", PressedKey::KeypadEnter},
};

bool IsModifier(xkb_keysym_t sym) {
  return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
         (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
         sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock || sym == XKB_KEY_Scroll_Lock;
}

// Destroys what `object` holds, if anything, and forgets it.
template <class T, class Destroy>
void Drop(T*& object, Destroy destroy) {
  if (object) destroy(object);
  object = nullptr;
}

// A shared-memory buffer the compositor reads the picture from.
struct Buffer {
  wl_buffer* buffer = nullptr;
  void* pixels = nullptr;
  std::size_t size = 0;
  int scale = 0;
  bool busy = false;  // the compositor holds it
};

struct Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  int scale = 1;
  int refresh_mhz = 0;  // of its current mode
};

class WaylandWindow final : public WindowBackend {
 public:
  explicit WaylandWindow(bool only_with_title_bar)
      : only_with_title_bar_(only_with_title_bar),
        wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~WaylandWindow() override {
    Close();
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  bool Open(const std::string& title) override {
    if (wake_fd_ < 0) return false;
    quit_ = false;
    {
      std::lock_guard guard(frame_lock_);
      open_ = false;
      lost_ = false;
    }
    if (!thread_.Start([this, title] { Run(title); })) return false;
    const auto give_up = [] { return DisplayWasLost() || CloseRequested(); };
    if (thread_.AwaitOpened(give_up) == Phase::Open && !give_up()) return true;
    quit_ = true;
    Wake();
    thread_.End(std::chrono::seconds(2), DisplayWasLost);
    return false;
  }

  void Close() override {
    if (!thread_.Running()) return;
    quit_ = true;
    Wake();
    thread_.End(std::chrono::seconds(2), DisplayWasLost);
  }

  bool ThreadLeftRunning() override { return thread_.LeftRunning() || reader_.LeftRunning(); }

  bool WantsWords() override { return reader_.WantsWords(); }

  void ShowWords(const ScreenWords& words) override { reader_.Show(words); }

  void ShowVisiblePage() override {
    dirty_ = true;
    Wake();
  }

  double RefreshRate() override { return refresh_rate_; }

  void Closing(bool closing) override {
    std::lock_guard guard(frame_lock_);
    closing_ = closing;
    frame_reported_.notify_all();
  }

  // Ends at the compositor's next frame: the one that answers a frame callback asked for
  // after the wait began (one asked for by a wait that ran out may come meanwhile, for a
  // frame made before). Where the compositor reports when frames reach the screen, and
  // reported it for the wait before, it ends once the frame that showed what the wait
  // asked for has: a compositor may answer the callback as it composes, before that frame
  // (Weston does). Two frames at the most, never more than 200 ms; at once while the run
  // is closing.
  bool AwaitRetrace() override {
    std::unique_lock guard(frame_lock_);
    if (!open_ || lost_) return false;
    const std::uint64_t wait = ++waits_begun_;
    guard.unlock();
    Wake();
    guard.lock();
    const double rate = refresh_rate_;
    const auto limit = std::min<std::chrono::microseconds>(
        kLongestWait, std::chrono::microseconds(rate > 0 ? std::lround(2e6 / rate) : 33333));
    // Only where the compositor told when the wait before was shown: sway offers the
    // reports, and only ever says that a frame was not shown.
    const bool until_shown = presentation_ && presented_wait_ > 0 && presented_wait_ + 1 >= wait;
    const bool at_frame = frame_reported_.wait_for(guard, limit, [&] {
      return (frame_answered_ >= wait && (!until_shown || shown_answered_ >= wait)) || closing_ ||
             lost_;
    });
    const bool shown = shown_answered_ >= wait && presented_ > 0;
    last_wayland_frame_wait = {at_frame && frame_answered_ >= wait, frame_time_,
                               shown ? presented_ : 0};
    return true;
  }

 private:
  using Phase = WindowThread::Phase;

  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  }

  // What reading the connection came to.
  enum class Read { Events, Quiet, Lost };

  // Waits until the compositor sends something, the game wakes the window, a held key
  // repeats or `timeout_ms` pass (-1: no limit), and dispatches what came.
  Read ReadEvents(int timeout_ms) {
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) return Read::Lost;
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      return Read::Lost;
    }
    pollfd sources[] = {
        {wl_display_get_fd(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}, {repeat_fd_, POLLIN, 0}};
    const int ready = poll(sources, repeat_fd_ >= 0 ? 3 : 2, timeout_ms);
    if (ready > 0 && (sources[0].revents & POLLIN)) {
      if (wl_display_read_events(display_) < 0) return Read::Lost;
    } else {
      wl_display_cancel_read(display_);
      if (sources[0].revents & (POLLERR | POLLHUP)) return Read::Lost;
    }
    if (wl_display_dispatch_pending(display_) < 0) return Read::Lost;
    if (sources[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t taken = read(wake_fd_, &count, sizeof count);
    }
    if (repeat_fd_ >= 0 && (sources[2].revents & POLLIN)) Repeat();
    return ready > 0 ? Read::Events : Read::Quiet;
  }

  // Waits for the compositor to have handled every request so far, `kStartPatience` at
  // most. False when it did not answer in time or the connection broke.
  bool Roundtrip() {
    bool done = false;
    wl_callback* sync = wl_display_sync(display_);
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(sync, &listener, &done);
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (!done) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ReadEvents(static_cast<int>(left.count()) + 1) == Read::Lost) break;
    }
    wl_callback_destroy(sync);
    return done;
  }

  void Run(const std::string& title) {
    display_ = wl_display_connect(nullptr);
    if (!display_) {
      thread_.Set(Phase::Failed);
      return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals, then what they tell of themselves: outputs' scales, the keyboard.
    const bool answered = Roundtrip() && Roundtrip();
    if (!answered || !compositor_ || !shm_ || !wm_base_ || !OpenSurface(title)) {
      TearDown();
      thread_.Set(Phase::Failed);
      return;
    }
    {
      std::lock_guard guard(frame_lock_);
      open_ = true;
    }
    thread_.Set(Phase::Open);
    // A Wayland client knows no place of its own on the screen: a screen reader's places
    // are the window's, in its logical pixels, as toolkits give them there.
    reader_.Placed(0, 0, 1);
    reader_.Start(title);
    HandleEvents();
    reader_.Stop();
    {
      std::lock_guard guard(frame_lock_);
      open_ = false;
      frame_reported_.notify_all();
    }
    TearDown();
    thread_.Set(Phase::Finished);
  }

  // The toplevel, of fixed size, shown with its first picture once the compositor has
  // configured it. Its title bar is the compositor's where it draws them, else libdecor's.
  bool OpenSurface(const std::string& title) {
    surface_ = wl_compositor_create_surface(compositor_);
    wl_surface_add_listener(surface_, &kSurfaceListener, this);
    if (decorations_ || !OpenLibdecorFrame(title)) {
      // Without a title bar only where that was asked for.
      if (!decorations_ && only_with_title_bar_) return false;
      OpenToplevel(title);
    }
    wl_surface_commit(surface_);
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (!configured_ && std::chrono::steady_clock::now() < deadline) {
      if (ReadEvents(50) == Read::Lost) return false;
    }
    if (!configured_) return false;
    scale_ = WantedScale();
    return Present();
  }

  // A toplevel of the window's own, with the compositor's title bar where it offers one.
  void OpenToplevel(const std::string& title) {
    xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base_, surface_);
    xdg_surface_add_listener(xdg_surface_, &kXdgSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_title(toplevel_, title.c_str());
    // The desktop entry's name: the compositor finds the icon and the name by it.
    xdg_toplevel_set_app_id(toplevel_, "zwickelspiel");
    // Of fixed size, so that a tiling compositor floats it rather than stretch it.
    xdg_toplevel_set_min_size(toplevel_, PageWidth, PageHeight);
    xdg_toplevel_set_max_size(toplevel_, PageWidth, PageHeight);
    if (decorations_) {
      decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, toplevel_);
      zxdg_toplevel_decoration_v1_set_mode(decoration_,
                                           ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
  }

  // The toplevel made and framed by libdecor, which draws the title bar.
  bool OpenLibdecorFrame(const std::string& title) {
    return libdecor_frame_.Open(
        display_, surface_, title, "zwickelspiel", PageWidth, PageHeight,
        {[this] { Configured(); },
         // Its close button is the close button.
         [] { PushKey(CloseRequest); }, [this] { wl_surface_commit(surface_); }});
  }

  // A configure asks for a commit with a picture.
  void Configured() {
    if (configured_) dirty_ = true;
    configured_ = true;
  }

  void HandleEvents() {
    while (!quit_) {
      // A key press and the text it typed were handled together.
      if (dirty_.exchange(false) || scale_ != WantedScale()) {
        scale_ = WantedScale();
        if (!Present()) dirty_ = true;  // every buffer held: again when one comes back
      }
      AskForFrame();
      const Read read = ReadEvents(-1);
      if (read == Read::Lost || wl_display_get_error(display_) != 0) {
        Lost();
        return;
      }
    }
  }

  // The compositor went away, or broke the connection.
  void Lost() {
    {
      std::lock_guard guard(frame_lock_);
      lost_ = true;
      frame_reported_.notify_all();
    }
    DisplayLost();
  }

  // Asks when what the next commit shows reaches the screen, for wait number `wait`,
  // where the compositor tells. No more than 16 stay unanswered.
  void AskWhenShown(std::uint64_t wait) {
    if (!presentation_ || asked_when_shown_.size() >= 16) return;
    Feedback* feedback = wp_presentation_feedback(presentation_, surface_);
    wp_presentation_feedback_add_listener(feedback, &kFeedbackListener, this);
    asked_when_shown_.push_back({feedback, wait});
  }

  // Asks when the page the next commit puts reaches the screen; a question about the page
  // before, not yet answered, is let go.
  void AskWhenPageShown() {
    if (!presentation_) return;
    Drop(page_feedback_, wp_presentation_feedback_destroy);
    page_feedback_ = wp_presentation_feedback(presentation_, surface_);
    wp_presentation_feedback_add_listener(page_feedback_, &kFeedbackListener, this);
  }

  // `time` of the compositor's clock (ns), on the monotonic clock.
  std::int64_t Monotonic(std::int64_t time) {
    // Weston's clock is the raw monotonic one, which keeps within a few parts in a
    // million of the monotonic clock.
    if (time != 0 && presentation_clock_ != CLOCK_MONOTONIC)
      time += Now(CLOCK_MONOTONIC) - Now(presentation_clock_);
    return time;
  }

  // The compositor's answer: the frame reached the screen at `time` (ns of its clock, 0
  // when it was never shown, superseded by a later commit).
  void Shown(Feedback* feedback, std::int64_t time) {
    if (feedback == page_feedback_) {
      wp_presentation_feedback_destroy(feedback);
      page_feedback_ = nullptr;
      if (time == 0) return;
      {
        std::lock_guard guard(frame_lock_);
        last_page_shown_at = Monotonic(time);
      }
      MarkKeyStage(KeyStage::Shown);
      return;
    }
    std::uint64_t wait = 0;
    for (auto it = asked_when_shown_.begin(); it != asked_when_shown_.end(); ++it) {
      if (it->feedback != feedback) continue;
      wait = it->wait;
      asked_when_shown_.erase(it);
      break;
    }
    wp_presentation_feedback_destroy(feedback);
    std::lock_guard guard(frame_lock_);
    time = Monotonic(time);
    if (wait > shown_answered_) {
      shown_answered_ = wait;
      presented_ = time;
      if (time != 0) presented_wait_ = wait;
    }
    frame_reported_.notify_all();
  }

  static std::int64_t Now(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }

  // A wait for a frame asks the compositor for a frame callback; one asked for an earlier
  // wait, which ran out, is let go.
  void AskForFrame() {
    if (!surface_) return;
    std::uint64_t latest;
    {
      std::lock_guard guard(frame_lock_);
      latest = waits_begun_;
      if (frame_answered_ >= latest) return;
    }
    if (frame_callback_ && frame_asked_for_ == latest) return;
    if (frame_callback_) wl_callback_destroy(frame_callback_);
    frame_callback_ = wl_surface_frame(surface_);
    frame_asked_for_ = latest;
    wl_callback_add_listener(frame_callback_, &kFrameListener, this);
    AskWhenShown(latest);
    wl_surface_commit(surface_);
  }

  // The scale the surface's pictures are drawn at: the largest whole scale of the outputs
  // it is on, or before it is on any, of all outputs.
  int WantedScale() const {
    int scale = 1;
    for (const Output& output : outputs_) {
      const bool on = std::find(entered_.begin(), entered_.end(), output.output) != entered_.end();
      if (on || entered_.empty()) scale = std::max(scale, output.scale);
    }
    return std::clamp(scale, 1, 8);
  }

  void UpdateRefreshRate() {
    int mhz = 0;
    for (const Output& output : outputs_) {
      const bool on = std::find(entered_.begin(), entered_.end(), output.output) != entered_.end();
      if (on || entered_.empty()) mhz = std::max(mhz, output.refresh_mhz);
    }
    refresh_rate_ = mhz / 1000.0;
  }

  // Draws the visible page into a free buffer and hands it to the compositor. False when
  // the compositor holds every buffer.
  bool Present() {
    Buffer* buffer = FreeBuffer();
    if (!buffer) return false;
    const int side = PageWidth * scale_;
    ReadVisiblePage([&](const Colour* page) {
      ScalePage(page, scale_, buffer->pixels, static_cast<std::ptrdiff_t>(side) * 4);
    });
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, buffer->buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, PageWidth, PageHeight);
    AskWhenPageShown();
    wl_surface_commit(surface_);
    buffer->busy = true;
    MarkKeyStage(KeyStage::Put);
    return true;
  }

  // A buffer the compositor does not hold, of the current scale: made anew when its scale
  // is another.
  Buffer* FreeBuffer() {
    for (Buffer& buffer : buffers_) {
      if (buffer.busy) continue;
      if (buffer.buffer && buffer.scale == scale_) return &buffer;
      Destroy(buffer);
      if (Make(buffer)) return &buffer;
      return nullptr;
    }
    return nullptr;
  }

  bool Make(Buffer& buffer) {
    const int side = PageWidth * scale_;
    const std::size_t size = static_cast<std::size_t>(side) * side * 4;
    const int fd = memfd_create("zwickelspiel-picture", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      return false;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
      close(fd);
      return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(size));
    // XRGB: the top byte of a colour is never shown.
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, 0, side, side, side * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = pixels;
    buffer.size = size;
    buffer.scale = scale_;
    buffer.busy = false;
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    return true;
  }

  static void Destroy(Buffer& buffer) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    if (buffer.pixels) munmap(buffer.pixels, buffer.size);
    buffer = Buffer{};
  }

  // Everything made on the connection, and the connection.
  void TearDown() {
    StopRepeat();
    for (Buffer& buffer : buffers_) Destroy(buffer);
    Drop(frame_callback_, wl_callback_destroy);
    for (const WhenShown& asked : asked_when_shown_)
      wp_presentation_feedback_destroy(asked.feedback);
    Drop(page_feedback_, wp_presentation_feedback_destroy);
    asked_when_shown_.clear();
    {
      std::lock_guard guard(frame_lock_);
      Drop(presentation_, wp_presentation_destroy);
    }
    libdecor_frame_.Close();
    Drop(decoration_, zxdg_toplevel_decoration_v1_destroy);
    Drop(toplevel_, xdg_toplevel_destroy);
    Drop(xdg_surface_, xdg_surface_destroy);
    Drop(surface_, wl_surface_destroy);
    Drop(keyboard_, wl_keyboard_destroy);
    Drop(text_input_, zwp_text_input_v3_destroy);
    Drop(text_inputs_, zwp_text_input_manager_v3_destroy);
    Drop(compose_state_, xkb_compose_state_unref);
    Drop(compose_table_, xkb_compose_table_unref);
    Drop(xkb_state_, xkb_state_unref);
    Drop(keymap_, xkb_keymap_unref);
    Drop(xkb_, xkb_context_unref);
    for (Output& output : outputs_) wl_output_destroy(output.output);
    outputs_.clear();
    entered_.clear();
    Drop(seat_, wl_seat_destroy);
    Drop(decorations_, zxdg_decoration_manager_v1_destroy);
    Drop(wm_base_, xdg_wm_base_destroy);
    Drop(shm_, wl_shm_destroy);
    Drop(compositor_, wl_compositor_destroy);
    Drop(registry_, wl_registry_destroy);
    configured_ = false;
    wl_display_disconnect(display_);
    display_ = nullptr;
  }

  // The keyboard.

  void KeymapArrived(std::uint32_t format, int fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
      close(fd);
      return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    if (!xkb_) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap =
        xkb_ ? xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(text),
                                          strnlen(static_cast<const char*>(text), size),
                                          XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
             : nullptr;
    munmap(text, size);
    if (!keymap) return;
    if (xkb_state_) xkb_state_unref(xkb_state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    xkb_state_ = xkb_state_new(keymap_);
    if (!compose_table_) {
      // The compose sequences of the player's locale: dead keys, as X11 composes them.
      const char* locale = std::setlocale(LC_CTYPE, nullptr);
      for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
          locale = value;
          break;
        }
      }
      compose_table_ = xkb_compose_table_new_from_locale(xkb_, locale ? locale : "C",
                                                         XKB_COMPOSE_COMPILE_NO_FLAGS);
      if (compose_table_)
        compose_state_ = xkb_compose_state_new(compose_table_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
  }

  bool ModifierActive(const char* name) const {
    return xkb_state_mod_name_is_active(xkb_state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  }

  // A key as a screen reader knows it, from X11: the modifiers as X's mask, the keysym,
  // the keycode, and the text it types or else the keysym's name.
  ReaderKey ReaderKeyOf(xkb_keycode_t keycode, bool press, std::uint32_t time) const {
    ReaderKey key;
    key.press = press;
    key.time = time;
    key.keycode = static_cast<std::uint16_t>(keycode);
    key.keysym = xkb_state_key_get_one_sym(xkb_state_, keycode);
    static constexpr const char* kXModifiers[] = {"Shift", "Lock", "Control", "Mod1",
                                                  "Mod2",  "Mod3", "Mod4",    "Mod5"};
    for (std::uint32_t bit = 0; bit < std::size(kXModifiers); ++bit) {
      if (ModifierActive(kXModifiers[bit])) key.state |= 1u << bit;
    }
    char utf8[64] = {};
    xkb_state_key_get_utf8(xkb_state_, keycode, utf8, sizeof utf8);
    const auto first = static_cast<unsigned char>(utf8[0]);
    if (first >= 0x80 || std::isgraph(first)) {
      key.text = utf8;
    } else {
      char name[64] = {};
      if (xkb_keysym_get_name(key.keysym, name, sizeof name) > 0) key.text = name;
    }
    return key;
  }

  // A key went down or up at the compositor's `time`. A screen reader hears it first, as
  // toolkits let it; what it takes (its own commands) the game never sees.
  void KeyChanged(xkb_keycode_t keycode, bool press, std::uint32_t time) {
    if (!xkb_state_) return;
    if (reader_.OfferKey(ReaderKeyOf(keycode, press, time))) return;
    if (!press) {
      if (repeating_ == keycode) StopRepeat();
      return;
    }
    KeyPressed(keycode);
    StartRepeat(keycode);
  }

  // A key went down (or repeats): its keycode in the keymap.
  void KeyPressed(xkb_keycode_t keycode) {
    if (!xkb_state_) return;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(xkb_state_, keycode);
    // What it types, through the compose sequences.
    std::string text;
    Types types = Types::Nothing;
    xkb_compose_status status = XKB_COMPOSE_NOTHING;
    if (compose_state_ &&
        xkb_compose_state_feed(compose_state_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
      status = xkb_compose_state_get_status(compose_state_);
    }
    char utf8[64] = {};
    if (status == XKB_COMPOSE_COMPOSING) {
      types = Types::WithNextKey;
    } else if (status == XKB_COMPOSE_COMPOSED) {
      xkb_compose_state_get_utf8(compose_state_, utf8, sizeof utf8);
      xkb_compose_state_reset(compose_state_);
    } else if (status == XKB_COMPOSE_CANCELLED) {
      xkb_compose_state_reset(compose_state_);
    } else {
      xkb_state_key_get_utf8(xkb_state_, keycode, utf8, sizeof utf8);
    }
    text = utf8;
    if (types == Types::Nothing && !text.empty()) types = Types::Character;

    Keystroke press;
    press.alt = ModifierActive(XKB_MOD_NAME_ALT);
    press.ctrl = ModifierActive(XKB_MOD_NAME_CTRL);
    press.num_lock = ModifierActive(XKB_MOD_NAME_NUM);
    press.key = NameOf(keycode, sym, !text.empty());
    if (press.key == PressedKey::Letter) {
      press.letter = static_cast<char>(xkb_keysym_to_lower(sym) - XKB_KEY_a + 'a');
    }
    key_events_.RawPress(types);
    key_events_.Press(press);
    if (!text.empty()) key_events_.Text(text);
    key_events_.End();
  }

  PressedKey NameOf(xkb_keycode_t keycode, xkb_keysym_t sym, bool types_text) const {
    if (sym == XKB_KEY_NoSymbol) return PressedKey::Unnamed;
    if (const char* name = xkb_keymap_key_get_name(keymap_, keycode);
        name && std::strncmp(name, "KP", 2) == 0) {
      for (const KeypadKey& keypad : kKeypadKeys) {
        if (std::strcmp(keypad.name, name) == 0) return keypad.key;
      }
      return PressedKey::KeypadOther;
    }
    const xkb_keysym_t lower = xkb_keysym_to_lower(sym);
    if (lower >= XKB_KEY_a && lower <= XKB_KEY_z) return PressedKey::Letter;
    for (const NamedKey& named : kNamedKeys) {
      if (named.sym == sym) return named.key;
    }
    if (IsModifier(sym)) return PressedKey::Modifier;
    return types_text || (sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek)
               ? PressedKey::Typing
               : PressedKey::Other;
  }

  // Input methods. Where the compositor offers text input, the window asks for it while it
  // has the focus: an input method then takes the keys it composes with, and its text
  // comes on its own, as IBus's does on X11.

  void StartTextInput() {
    if (!text_inputs_ || !seat_ || text_input_) return;
    text_input_ = zwp_text_input_manager_v3_get_text_input(text_inputs_, seat_);
    zwp_text_input_v3_add_listener(text_input_, &kTextInputListener, this);
  }

  void TextInputFocused(bool focused) {
    if (focused) {
      zwp_text_input_v3_enable(text_input_);
    } else {
      zwp_text_input_v3_disable(text_input_);
    }
    zwp_text_input_v3_commit(text_input_);
    committed_text_.clear();
  }

  // The input method's text, in full at its done event: the keys it typed.
  void TextInputDone() {
    if (committed_text_.empty()) return;
    key_events_.Text(committed_text_);
    key_events_.End();
    committed_text_.clear();
  }

  // Held keys repeat as the compositor asks: after `delay` ms, `rate` times a second.
  void StartRepeat(xkb_keycode_t keycode) {
    if (repeat_rate_ <= 0 || !xkb_keymap_key_repeats(keymap_, keycode)) return;
    if (repeat_fd_ < 0) repeat_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (repeat_fd_ < 0) return;
    repeating_ = keycode;
    const long interval = 1000000000L / repeat_rate_;
    itimerspec times{};
    times.it_value = {repeat_delay_ / 1000, (repeat_delay_ % 1000) * 1000000L};
    times.it_interval = {interval / 1000000000L, interval % 1000000000L};
    timerfd_settime(repeat_fd_, 0, &times, nullptr);
  }

  void StopRepeat() {
    repeating_ = 0;
    if (repeat_fd_ >= 0) close(repeat_fd_);
    repeat_fd_ = -1;
  }

  void Repeat() {
    std::uint64_t times = 0;
    if (read(repeat_fd_, &times, sizeof times) != sizeof times) return;
    // The compositor's times are the monotonic clock's milliseconds; so are the repeats'.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto time = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    for (std::uint64_t i = 0; i < times && repeating_ != 0; ++i) {
      if (!reader_.OfferKey(ReaderKeyOf(repeating_, true, time))) KeyPressed(repeating_);
    }
  }

  // The listeners, each handing its event to the window.

  static WaylandWindow* Of(void* data) { return static_cast<WaylandWindow*>(data); }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    WaylandWindow* window = Of(data);
    const auto bind = [&](const wl_interface* wanted, std::uint32_t most) {
      return wl_registry_bind(registry, name, wanted, std::min(version, most));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !window->compositor_) {
      window->compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !window->shm_) {
      window->shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !window->wm_base_) {
      window->wm_base_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
      xdg_wm_base_add_listener(window->wm_base_, &kWmBaseListener, window);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0 &&
               !window->decorations_) {
      window->decorations_ =
          static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !window->seat_) {
      window->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
      wl_seat_add_listener(window->seat_, &kSeatListener, window);
      window->StartTextInput();
    } else if (std::strcmp(interface, wp_presentation_interface.name) == 0 &&
               !window->presentation_) {
      std::lock_guard guard(window->frame_lock_);
      window->presentation_ = static_cast<wp_presentation*>(bind(&wp_presentation_interface, 1));
      wp_presentation_add_listener(window->presentation_, &kPresentationListener, window);
    } else if (std::strcmp(interface, zwp_text_input_manager_v3_interface.name) == 0 &&
               !window->text_inputs_) {
      window->text_inputs_ =
          static_cast<zwp_text_input_manager_v3*>(bind(&zwp_text_input_manager_v3_interface, 1));
      window->StartTextInput();
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
      Output output;
      output.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
      output.name = name;
      window->outputs_.push_back(output);
      wl_output_add_listener(output.output, &kOutputListener, window);
    }
  }

  static void GlobalRemoved(void* data, wl_registry*, std::uint32_t name) {
    WaylandWindow* window = Of(data);
    for (auto it = window->outputs_.begin(); it != window->outputs_.end(); ++it) {
      if (it->name != name) continue;
      std::erase(window->entered_, it->output);
      wl_output_destroy(it->output);
      window->outputs_.erase(it);
      window->UpdateRefreshRate();
      return;
    }
  }

  Output* OutputOf(wl_output* output) {
    for (Output& known : outputs_) {
      if (known.output == output) return &known;
    }
    return nullptr;
  }

  static const wl_registry_listener kRegistryListener;
  static const xdg_wm_base_listener kWmBaseListener;
  static const xdg_surface_listener kXdgSurfaceListener;
  static const xdg_toplevel_listener kToplevelListener;
  static const wl_surface_listener kSurfaceListener;
  static const wl_output_listener kOutputListener;
  static const wl_callback_listener kFrameListener;
  static const wl_buffer_listener kBufferListener;
  static const wl_keyboard_listener kKeyboardListener;
  static const wl_seat_listener kSeatListener;
  static const zwp_text_input_v3_listener kTextInputListener;
  static const wp_presentation_listener kPresentationListener;
  static const wp_presentation_feedback_listener kFeedbackListener;
  WindowThread thread_;
  const bool only_with_title_bar_;
  const int wake_fd_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> dirty_{false};
  std::atomic<double> refresh_rate_{0};

  // The window's thread only.
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  zwp_text_input_manager_v3* text_inputs_ = nullptr;
  zwp_text_input_v3* text_input_ = nullptr;
  std::string committed_text_;  // the input method's, until its done event
  struct WhenShown {
    Feedback* feedback;
    std::uint64_t wait;  // the wait it was asked for
  };
  std::vector<WhenShown> asked_when_shown_;  // not yet answered
  Feedback* page_feedback_ = nullptr;        // when the last page put is shown
  std::vector<Output> outputs_;
  std::vector<wl_output*> entered_;  // the outputs the surface is on
  wl_surface* surface_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  LibdecorFrame libdecor_frame_;  // where the compositor draws no title bar
  wl_callback* frame_callback_ = nullptr;
  bool configured_ = false;
  int scale_ = 1;
  Buffer buffers_[2];
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* xkb_state_ = nullptr;
  xkb_compose_table* compose_table_ = nullptr;
  xkb_compose_state* compose_state_ = nullptr;
  KeyEvents key_events_;
  int repeat_rate_ = 0;   // per second; 0: keys do not repeat
  int repeat_delay_ = 0;  // milliseconds
  int repeat_fd_ = -1;
  xkb_keycode_t repeating_ = 0;
  ScreenReaderLink reader_;  // started and stopped by the window's thread

  // The frames the compositor reported, and the waits for them.
  std::mutex frame_lock_;
  std::condition_variable frame_reported_;
  std::uint64_t waits_begun_ = 0;      // guarded by frame_lock_
  std::uint64_t frame_answered_ = 0;   // guarded by frame_lock_: the last wait a frame answered
  std::uint32_t frame_time_ = 0;       // guarded by frame_lock_: that frame's, in ms
  std::uint64_t frame_asked_for_ = 0;  // the window's thread's: the wait the callback is for
  bool open_ = false;                  // guarded by frame_lock_
  bool lost_ = false;                  // guarded by frame_lock_
  bool closing_ = false;               // guarded by frame_lock_
  // Where the compositor reports when frames reach the screen (set by the window's thread
  // while the window opens, read by the game's), the last wait such a report answered, the
  // time it gave (ns, monotonic clock; 0 for a frame never shown), the last wait whose
  // frame was shown, and the compositor's clock.
  wp_presentation* presentation_ = nullptr;         // guarded by frame_lock_
  std::uint64_t shown_answered_ = 0;                // guarded by frame_lock_
  std::uint64_t presented_wait_ = 0;                // guarded by frame_lock_
  std::int64_t presented_ = 0;                      // guarded by frame_lock_
  clockid_t presentation_clock_ = CLOCK_MONOTONIC;  // guarded by frame_lock_
};

const wl_registry_listener WaylandWindow::kRegistryListener{Global, GlobalRemoved};

const xdg_wm_base_listener WaylandWindow::kWmBaseListener{
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};

const xdg_surface_listener WaylandWindow::kXdgSurfaceListener{
    [](void* data, xdg_surface* surface, std::uint32_t serial) {
      xdg_surface_ack_configure(surface, serial);
      Of(data)->Configured();
    }};

const xdg_toplevel_listener WaylandWindow::kToplevelListener{
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    // The compositor's close is the close button.
    [](void*, xdg_toplevel*) { PushKey(CloseRequest); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {}};

const wl_surface_listener WaylandWindow::kSurfaceListener{
    [](void* data, wl_surface*, wl_output* output) {
      WaylandWindow* window = Of(data);
      window->entered_.push_back(output);
      window->UpdateRefreshRate();
    },
    [](void* data, wl_surface*, wl_output* output) {
      WaylandWindow* window = Of(data);
      std::erase(window->entered_, output);
      window->UpdateRefreshRate();
    }};

const wl_output_listener WaylandWindow::kOutputListener{
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void* data, wl_output* output, std::uint32_t flags, std::int32_t, std::int32_t,
       std::int32_t refresh) {
      WaylandWindow* window = Of(data);
      if (Output* known = window->OutputOf(output); known && (flags & WL_OUTPUT_MODE_CURRENT)) {
        known->refresh_mhz = refresh;
        window->UpdateRefreshRate();
      }
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output* output, std::int32_t factor) {
      if (Output* known = Of(data)->OutputOf(output)) known->scale = factor;
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {}};

const wl_callback_listener WaylandWindow::kFrameListener{
    [](void* data, wl_callback* callback, std::uint32_t time) {
      WaylandWindow* window = Of(data);
      wl_callback_destroy(callback);
      window->frame_callback_ = nullptr;
      std::lock_guard guard(window->frame_lock_);
      window->frame_answered_ = window->frame_asked_for_;
      window->frame_time_ = time;
      window->frame_reported_.notify_all();
    }};

const wl_buffer_listener WaylandWindow::kBufferListener{
    [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};

const wl_keyboard_listener WaylandWindow::kKeyboardListener{
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
      Of(data)->KeymapArrived(format, fd, size);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
      Of(data)->reader_.Focused(true);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
      WaylandWindow* window = Of(data);
      window->StopRepeat();
      window->reader_.Focused(false);
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
       std::uint32_t state) {
      // Evdev's codes, eight below the keymap's.
      Of(data)->KeyChanged(key + 8, state == WL_KEYBOARD_KEY_STATE_PRESSED, time);
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked, std::uint32_t group) {
      WaylandWindow* window = Of(data);
      if (window->xkb_state_)
        xkb_state_update_mask(window->xkb_state_, depressed, latched, locked, 0, 0, group);
    },
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
      WaylandWindow* window = Of(data);
      window->repeat_rate_ = rate;
      window->repeat_delay_ = delay;
    }};

const wl_seat_listener WaylandWindow::kSeatListener{
    [](void* data, wl_seat* seat, std::uint32_t capabilities) {
      WaylandWindow* window = Of(data);
      const bool has_keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
      if (has_keyboard && !window->keyboard_) {
        window->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(window->keyboard_, &kKeyboardListener, window);
      } else if (!has_keyboard && window->keyboard_) {
        wl_keyboard_release(window->keyboard_);
        window->keyboard_ = nullptr;
        window->StopRepeat();
      }
    },
    [](void*, wl_seat*, const char*) {}};

const zwp_text_input_v3_listener WaylandWindow::kTextInputListener{
    [](void* data, zwp_text_input_v3*, wl_surface*) { Of(data)->TextInputFocused(true); },
    [](void* data, zwp_text_input_v3*, wl_surface*) { Of(data)->TextInputFocused(false); },
    // What is being composed is the input method's to show; the game shows none.
    [](void*, zwp_text_input_v3*, const char*, std::int32_t, std::int32_t) {},
    [](void* data, zwp_text_input_v3*, const char* text) {
      Of(data)->committed_text_ = text ? text : "";
    },
    // The game offers no text around the cursor, so there is none to delete.
    [](void*, zwp_text_input_v3*, std::uint32_t, std::uint32_t) {},
    [](void* data, zwp_text_input_v3*, std::uint32_t) { Of(data)->TextInputDone(); }};

const wp_presentation_listener WaylandWindow::kPresentationListener{
    [](void* data, wp_presentation*, std::uint32_t clock) {
      WaylandWindow* window = Of(data);
      std::lock_guard guard(window->frame_lock_);
      window->presentation_clock_ = static_cast<clockid_t>(clock);
    }};

const wp_presentation_feedback_listener WaylandWindow::kFeedbackListener{
    [](void*, Feedback*, wl_output*) {},
    [](void* data, Feedback* feedback, std::uint32_t seconds_high, std::uint32_t seconds_low,
       std::uint32_t nanoseconds, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
      const auto seconds =
          static_cast<std::int64_t>((static_cast<std::uint64_t>(seconds_high) << 32) | seconds_low);
      Of(data)->Shown(feedback, seconds * 1000000000 + nanoseconds);
    },
    [](void* data, Feedback* feedback) { Of(data)->Shown(feedback, 0); }};

}  // namespace

std::unique_ptr<WindowBackend> MakeWaylandWindow(bool only_with_title_bar) {
  return std::make_unique<WaylandWindow>(only_with_title_bar);
}
