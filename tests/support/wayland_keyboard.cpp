// A keyboard plugged into a wlroots compositor for as long as it runs, as a physical one
// is: a virtual keyboard whose keymap is the standard one of the layout (evdev's pc105),
// so that each key keeps the keycode it has on a real keyboard. Screen readers match their
// commands by those keycodes, which a virtual keyboard that makes up a keymap of its own
// changes; and a window shown while it is plugged in has the keyboard focus from the start.
//   wayland_keyboard    reads lines of keys from standard input, types each line and then
//                       prints "typed" (or "no such key") on a line of its own
// A line's keys are keysym names, or names joined by "+" (Insert+t), pressed in order and
// released in reverse; 300 ms apart, as a player types them. XKB_DEFAULT_LAYOUT chooses the
// layout (us when unset). Exit code 0 at the end of the input, 2 when the compositor cannot
// be reached or offers no virtual keyboards.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The virtual keyboard protocol's two interfaces, as its description gives them.
extern const wl_interface kVirtualKeyboard;
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualKeyboard};
const wl_message kManagerRequests[] = {{"create_virtual_keyboard", "on", kCreateTypes}};
const wl_interface kVirtualKeyboardManager = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, kManagerRequests, 0, nullptr};
const wl_message kKeyboardRequests[] = {{"keymap", "uhu", kNoTypes},
                                        {"key", "uuu", kNoTypes},
                                        {"modifiers", "uuuu", kNoTypes},
                                        {"destroy", "", kNoTypes}};
const wl_interface kVirtualKeyboard = {"zwp_virtual_keyboard_v1", 1, 4,
                                       kKeyboardRequests,         0, nullptr};
enum KeyboardRequest : std::uint32_t { Keymap, Key, Modifiers, Destroy };

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, kVirtualKeyboardManager.name) == 0 && !globals->manager) {
    globals->manager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kVirtualKeyboardManager, 1));
  }
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{Global, GlobalRemoved};

std::uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The key that gives `sym` on the layout's first level, or else on its second (with
// Shift): its keycode in the keymap and whether Shift goes with it. Keycode 0: none.
struct Place {
  xkb_keycode_t keycode = 0;
  bool shift = false;
};
Place PlaceOf(xkb_keymap* keymap, xkb_keysym_t sym) {
  for (xkb_level_index_t level : {0u, 1u}) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms) == 1 && syms[0] == sym)
        return {code, level == 1};
    }
  }
  return {};
}

class Typist {
 public:
  Typist(wl_display* display, wl_proxy* keyboard, xkb_keymap* keymap)
      : display_(display), keyboard_(keyboard), keymap_(keymap), state_(xkb_state_new(keymap)) {}
  ~Typist() { xkb_state_unref(state_); }

  // Presses the keys in order and releases them in reverse. False when one has no place.
  bool Chord(const std::vector<std::string>& names) {
    std::vector<xkb_keycode_t> held;
    for (const std::string& name : names) {
      const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
      const Place place = sym == XKB_KEY_NoSymbol ? Place{} : PlaceOf(keymap_, sym);
      if (place.keycode == 0) {
        std::fprintf(stderr, "wayland_keyboard: no key gives %s\n", name.c_str());
        return false;
      }
      if (place.shift && !HeldShift(held)) {
        const Place shift = PlaceOf(keymap_, XKB_KEY_Shift_L);
        Send(shift.keycode, true);
        held.push_back(shift.keycode);
      }
      Send(place.keycode, true);
      held.push_back(place.keycode);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) Send(*it, false);
    return true;
  }

 private:
  bool HeldShift(const std::vector<xkb_keycode_t>& held) const {
    const Place shift = PlaceOf(keymap_, XKB_KEY_Shift_L);
    for (xkb_keycode_t code : held) {
      if (code == shift.keycode) return true;
    }
    return false;
  }

  // One key event, then the modifiers it leaves, each as the compositor's keyboard would
  // send them; awaited, so that the compositor has them before the next.
  void Send(xkb_keycode_t keycode, bool press) {
    wl_proxy_marshal_flags(keyboard_, Key, nullptr, 1, 0, NowMs(), keycode - 8,
                           press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state_, keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP);
    wl_proxy_marshal_flags(keyboard_, Modifiers, nullptr, 1, 0,
                           xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                           xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                           xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                           xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    wl_display_roundtrip(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  wl_display* display_;
  wl_proxy* keyboard_;
  xkb_keymap* keymap_;
  xkb_state* state_;
};

// The keymap as text in a memory file, as the protocol hands it over.
int KeymapFile(xkb_keymap* keymap, std::uint32_t* size) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return -1;
  *size = static_cast<std::uint32_t>(std::strlen(text) + 1);
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  const bool written = fd >= 0 && write(fd, text, *size) == static_cast<ssize_t>(*size);
  std::free(text);
  if (!written && fd >= 0) close(fd);
  return written ? fd : -1;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wayland_keyboard: no compositor\n");
    return 2;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (!globals.seat || !globals.manager) {
    std::fprintf(stderr, "wayland_keyboard: the compositor offers no virtual keyboard\n");
    return 2;
  }
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", nullptr, nullptr, nullptr};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::uint32_t size = 0;
  const int fd = keymap ? KeymapFile(keymap, &size) : -1;
  if (fd < 0) {
    std::fprintf(stderr, "wayland_keyboard: no keymap\n");
    return 2;
  }
  auto* keyboard =
      wl_proxy_marshal_flags(globals.manager, 0, &kVirtualKeyboard, 1, 0, globals.seat, nullptr);
  wl_proxy_marshal_flags(keyboard, Keymap, nullptr, 1, 0, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                         size);
  close(fd);
  wl_display_roundtrip(display);

  {
    Typist typist(display, keyboard, keymap);
    for (std::string line; std::getline(std::cin, line);) {
      std::istringstream keys(line);
      bool typed = true, first = true;
      for (std::string rest; typed && keys >> rest; first = false) {
        if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<std::string> chord;
        for (std::size_t plus; (plus = rest.find('+', 1)) != std::string::npos;) {
          chord.push_back(rest.substr(0, plus));
          rest.erase(0, plus + 1);
        }
        chord.push_back(rest);
        typed = typist.Chord(chord);
      }
      std::cout << (typed ? "typed" : "no such key") << std::endl;
    }
  }
  wl_proxy_marshal_flags(keyboard, Destroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_proxy_destroy(globals.manager);
  wl_seat_destroy(globals.seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
