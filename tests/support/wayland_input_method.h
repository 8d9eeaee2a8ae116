// An input method on a wlroots compositor, as a test makes one: it grabs the keyboard, and
// for each key pressed while a text input is active it commits the next of its texts, as
// an input method that composes does; it forwards no key. On a connection and a thread of
// its own.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace test_input_method {

// The input method protocol's interfaces, as its description gives them.
extern const wl_interface kInputMethod;
extern const wl_interface kKeyboardGrab;
// Argument types for messages that take no object; five entries cover the longest signature, the
// "uuuuu" of modifiers.
inline const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
// get_input_method's "on" signature: a seat, then the new input method object.
inline const wl_interface* kGetTypes[] = {&wl_seat_interface, &kInputMethod};
inline const wl_interface* kGrabTypes[] = {&kKeyboardGrab};
// The order of the entries gives the opcodes: get_input_method is 0 and destroy is 1, which the
// constructor and destructor use by number.
inline const wl_message kManagerRequests[] = {{"get_input_method", "on", kGetTypes},
                                              {"destroy", "", kNoTypes}};
inline const wl_interface kInputMethodManager = {
    "zwp_input_method_manager_v2", 1, 2, kManagerRequests, 0, nullptr};
inline const wl_message kInputMethodRequests[] = {{"commit_string", "s", kNoTypes},
                                                  {"set_preedit_string", "sii", kNoTypes},
                                                  {"delete_surrounding_text", "uu", kNoTypes},
                                                  {"commit", "u", kNoTypes},
                                                  {"get_input_popup_surface", "no", kNoTypes},
                                                  {"grab_keyboard", "n", kGrabTypes},
                                                  {"destroy", "", kNoTypes}};
// kMethodListener's handlers must keep this order, since libwayland dispatches an event by its
// index.
inline const wl_message kInputMethodEvents[] = {{"activate", "", kNoTypes},
                                                {"deactivate", "", kNoTypes},
                                                {"surrounding_text", "suu", kNoTypes},
                                                {"text_change_cause", "u", kNoTypes},
                                                {"content_type", "uu", kNoTypes},
                                                {"done", "", kNoTypes},
                                                {"unavailable", "", kNoTypes}};
// Declared extern above, because kGetTypes points at it before it is defined here.
inline const wl_interface kInputMethod = {"zwp_input_method_v2", 1, 7,
                                          kInputMethodRequests,  7, kInputMethodEvents};
inline const wl_message kGrabRequests[] = {{"release", "", kNoTypes}};
// The "h" in keymap carries a file descriptor, which Keymap closes.
inline const wl_message kGrabEvents[] = {{"keymap", "uhu", kNoTypes},
                                         {"key", "uuuu", kNoTypes},
                                         {"modifiers", "uuuuu", kNoTypes},
                                         {"repeat_info", "ii", kNoTypes}};
inline const wl_interface kKeyboardGrab = {
    "zwp_input_method_keyboard_grab_v2", 1, 1, kGrabRequests, 4, kGrabEvents};
// Destroy follows GrabKeyboard, so it is 6, the last request.
enum InputMethodRequest : std::uint32_t { CommitString, Commit = 3, GrabKeyboard = 5, Destroy };

}  // namespace test_input_method

class TestInputMethod {
 public:
  explicit TestInputMethod(std::vector<std::string> texts)
      : texts_(std::move(texts)), stop_(eventfd(0, EFD_CLOEXEC)) {
    using namespace test_input_method;
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The round trip delivers the registry's globals, so Global has bound the seat and the manager
    // before the next line checks them.
    wl_display_roundtrip(display_);
    // Without a seat or the manager no thread starts, and Ready stays false.
    if (!seat_ || !manager_) return;
    // Request 0 of the manager; the nullptr fills the slot of the new id in "on", after the seat.
    method_ = wl_proxy_marshal_flags(manager_, 0, &kInputMethod, 1, 0, seat_, nullptr);
    wl_proxy_add_listener(method_, const_cast<Handler*>(kMethodListener), this);
    // Once the grab is in place, keys come to Key and not to the window with the focus.
    grab_ = wl_proxy_marshal_flags(method_, GrabKeyboard, &kKeyboardGrab, 1, 0, nullptr);
    wl_proxy_add_listener(grab_, const_cast<Handler*>(kGrabListener), this);
    // The second round trip delivers the first events before the thread takes over the connection.
    wl_display_roundtrip(display_);
    // The thread starts last, so until then the main thread uses the connection alone.
    thread_ = std::thread([this] { Run(); });
  }
  ~TestInputMethod() {
    std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
    // The thread is joined before any proxy is destroyed, so no handler runs on a destroyed
    // object.
    if (thread_.joinable()) thread_.join();
    // The objects are destroyed child before parent: grab, input method, manager.
    if (grab_) wl_proxy_marshal_flags(grab_, 0, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (method_)
      wl_proxy_marshal_flags(method_, test_input_method::Destroy, nullptr, 1,
                             WL_MARSHAL_FLAG_DESTROY);
    if (manager_) wl_proxy_marshal_flags(manager_, 1, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
      // The round trip sends the destroy requests to the compositor before the connection closes.
      wl_display_roundtrip(display_);
      wl_display_disconnect(display_);
    }
    close(stop_);
  }
  TestInputMethod(const TestInputMethod&) = delete;
  TestInputMethod& operator=(const TestInputMethod&) = delete;

  // The compositor has the input method and its keyboard grab.
  bool Ready() const { return thread_.joinable(); }
  // A text input is active: the window with the focus asked for text input.
  bool Active() const { return active_; }
  // How many of the texts were committed.
  int Committed() const { return committed_; }

 private:
  void Run() {
    while (true) {
      while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
      wl_display_flush(display_);
      pollfd sources[] = {{wl_display_get_fd(display_), POLLIN, 0}, {stop_, POLLIN, 0}};
      // Waits with no timeout for the compositor or for the stop signal from the destructor.
      poll(sources, 2, -1);
      if (sources[1].revents) {
        // A prepared read must be cancelled or completed before the thread leaves.
        wl_display_cancel_read(display_);
        return;
      }
      // A read error ends the thread, but Ready still reports true, since the thread stays
      // joinable until it is joined.
      if (wl_display_read_events(display_) != 0) return;
      wl_display_dispatch_pending(display_);
    }
  }

  void Pressed() {
    // A key pressed while no text input is active, or after all the texts are used, commits
    // nothing.
    if (!active_ || committed_ >= static_cast<int>(texts_.size())) return;
    using namespace test_input_method;
    wl_proxy_marshal_flags(method_, CommitString, nullptr, 1, 0, texts_[committed_].c_str());
    // commit carries, as its serial, the number of done events received so far; the first press
    // sends texts_[0], the second texts_[1].
    wl_proxy_marshal_flags(method_, Commit, nullptr, 1, 0, done_);
    wl_display_flush(display_);
    // Counted only after the flush, so Committed never counts a text that has not been sent.
    ++committed_;
  }

  static TestInputMethod* Of(void* data) { return static_cast<TestInputMethod*>(data); }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    TestInputMethod* method = Of(data);
    // Only the first seat announced is bound.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !method->seat_) {
      method->seat_ =
          static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, test_input_method::kInputMethodManager.name) == 0) {
      method->manager_ = static_cast<wl_proxy*>(
          wl_registry_bind(registry, name, &test_input_method::kInputMethodManager, 1));
    }
  }
  static void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemoved};

  // The events' handlers, in the order of the interfaces' events. Activation and its end
  // take effect at the done event.
  using Handler = void (*)();
  // activate only stages the state; active_ follows it at Done.
  static void Activate(void* data, wl_proxy*) { Of(data)->activating_ = true; }
  static void Deactivate(void* data, wl_proxy*) { Of(data)->activating_ = false; }
  static void SurroundingText(void*, wl_proxy*, const char*, std::uint32_t, std::uint32_t) {}
  static void TextChangeCause(void*, wl_proxy*, std::uint32_t) {}
  static void ContentType(void*, wl_proxy*, std::uint32_t, std::uint32_t) {}
  // Each done event raises the serial that Pressed sends with commit.
  static void Done(void* data, wl_proxy*) {
    TestInputMethod* method = Of(data);
    ++method->done_;
    // active_ takes the staged state only here, so between activate and done, Active still reports
    // the old value.
    method->active_ = method->activating_;
  }
  static void Unavailable(void*, wl_proxy*) {}
  static inline const Handler kMethodListener[] = {
      reinterpret_cast<Handler>(Activate),        reinterpret_cast<Handler>(Deactivate),
      reinterpret_cast<Handler>(SurroundingText), reinterpret_cast<Handler>(TextChangeCause),
      reinterpret_cast<Handler>(ContentType),     reinterpret_cast<Handler>(Done),
      reinterpret_cast<Handler>(Unavailable)};
  // The keymap is not needed, but its descriptor is closed so that it is not left open.
  static void Keymap(void*, wl_proxy*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
  static void Key(void* data, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t state) {
    // Releases commit nothing: one press commits at most one text.
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Of(data)->Pressed();
  }
  static void Modifiers(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint32_t) {}
  static void RepeatInfo(void*, wl_proxy*, std::int32_t, std::int32_t) {}
  // The order must follow kGrabEvents.
  static inline const Handler kGrabListener[] = {
      reinterpret_cast<Handler>(Keymap), reinterpret_cast<Handler>(Key),
      reinterpret_cast<Handler>(Modifiers), reinterpret_cast<Handler>(RepeatInfo)};

  const std::vector<std::string> texts_;
  const int stop_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* method_ = nullptr;
  wl_proxy* grab_ = nullptr;
  std::thread thread_;
  // The input method's thread writes these; the test reads them.
  bool activating_ = false;
  // Only the handlers and Pressed use done_, so it needs no atomic.
  std::uint32_t done_ = 0;
  // Atomic because Active reads it from the test's thread while the handlers write it.
  std::atomic<bool> active_{false};
  std::atomic<int> committed_{0};
};
