// The Wayland window against compositors that cannot serve it, made by the test, and,
// where the test runs inside a real one (tests/flow/wayland_window runs it in sway), its
// retrace waits against the compositor's own frames.
#include "display/platform/wayland_window.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "display/key_queue.h"
#include "display/pages.h"
#include "tests/support/wayland_input_method.h"

namespace {

using namespace std::chrono_literals;

// A runtime folder of the test's own, with WAYLAND_DISPLAY naming a socket in it.
class WaylandSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zw-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime_ = folder;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  }
  void TearDown() override {
    unsetenv("WAYLAND_DISPLAY");
    std::filesystem::remove_all(runtime_);
  }

  // Opens the Wayland window; returns OpenWindow's result, and how long it took.
  static std::pair<int, std::chrono::steady_clock::duration> Open() {
    UseWindowBackend(MakeWaylandWindow());
    const auto start = std::chrono::steady_clock::now();
    const int result = OpenWindow(300, 300, 32, 2, true, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    if (result == 0) CloseWindow();
    return {result, took};
  }

  std::string runtime_;
};

// A socket that takes the connection and never answers: the start gives up on its own.
TEST_F(WaylandSocketTest, ACompositorThatNeverAnswersIsNoWindow) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime_ + "/wayland-test";
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  const auto [result, took] = Open();
  EXPECT_NE(result, 0);
  EXPECT_LT(took, 30s) << "the start waited for good";
  close(listener);
}

// A compositor of the test's own that offers only the globals given: without the shell or
// shared memory, there is no window to open.
class OwnCompositor {
 public:
  explicit OwnCompositor(bool shell) : display_(wl_display_create()) {
    wl_display_add_socket(display_, "wayland-test");
    wl_global_create(display_, &wl_compositor_interface, 4, nullptr,
                     Bind<&wl_compositor_interface>);
    if (shell) wl_global_create(display_, &wl_shm_interface, 1, nullptr, Bind<&wl_shm_interface>);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        wl_event_loop_dispatch(loop, 20);
        wl_display_flush_clients(display_);
      }
    });
  }
  ~OwnCompositor() {
    stop_ = true;
    thread_.join();
    // A client whose leaving the loop has not seen yet is still the display's.
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }

 private:
  template <const wl_interface* Interface>
  static void Bind(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource_create(client, Interface, static_cast<int>(version), id);
  }

  wl_display* display_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(WaylandSocketTest, ACompositorWithoutTheShellIsNoWindow) {
  for (const bool with_shared_memory : {false, true}) {
    SCOPED_TRACE(with_shared_memory ? "shared memory, no shell" : "neither");
    OwnCompositor compositor(with_shared_memory);
    EXPECT_NE(Open().first, 0);
  }
}

// One retrace wait: when it began and ended (monotonic clock, ns), and what the window
// recorded of it.
struct TimedWait {
  std::int64_t begun = 0, ended = 0;
  WaylandFrameWait wait;
};

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Opens the Wayland window, waits 60 times, each wait begun at another point of a frame,
// and closes it.
std::vector<TimedWait> WaitsBegunAcrossAFrame() {
  UseWindowBackend(MakeWaylandWindow());
  if (OpenWindow(300, 300, 32, 2, true, 0) != 0) {
    ADD_FAILURE() << "the Wayland window did not open";
    return {};
  }
  std::vector<TimedWait> waits(60);
  for (std::size_t i = 0; i < waits.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 7919 % 40));
    waits[i].begun = MonotonicNanoseconds();
    WaitVSync();
    waits[i].ended = MonotonicNanoseconds();
    waits[i].wait = last_wayland_frame_wait;
  }
  CloseWindow();
  return waits;
}

// Inside a compositor: each wait, begun at any point of a frame, ends at a frame the
// compositor made after the wait began, and not before the compositor's own time of it
// (its clock is the monotonic one, in milliseconds).
TEST(WaylandRetraceTest, WaitsEndAtTheCompositorsFrames) {
  const std::vector<TimedWait> waits = WaitsBegunAcrossAFrame();
  ASSERT_FALSE(waits.empty());
  const auto milliseconds = [](std::int64_t ns) {
    return static_cast<std::uint32_t>(ns / 1000000);
  };
  std::size_t at_frame = 0, early = 0, stale = 0;
  for (const TimedWait& timed : waits) {
    if (!timed.wait.at_frame) continue;  // ran into its limit
    ++at_frame;
    if (static_cast<std::int32_t>(milliseconds(timed.ended) - timed.wait.frame_time) < 0) ++early;
    if (static_cast<std::int32_t>(timed.wait.frame_time - milliseconds(timed.begun)) < 0) ++stale;
  }
  EXPECT_GE(at_frame, waits.size() * 2 / 3) << "the waits ran into their limit";
  EXPECT_EQ(early, 0u) << "waits ended before the compositor's time of their frame";
  EXPECT_EQ(stale, 0u) << "waits ended at a frame made before they began";
}

// Inside a compositor that reports when frames reach the screen (Weston does; it answers
// a frame callback as it composes, before the frame that shows it): each wait, begun at
// any point of a frame, ends no sooner than the frame that showed what it asked for, by
// the compositor's own time of it, and that frame was shown after the wait began.
TEST(WaylandPresentationTest, WaitsEndByTheFramesTheCompositorShows) {
  const std::vector<TimedWait> waits = WaitsBegunAcrossAFrame();
  ASSERT_FALSE(waits.empty());
  std::size_t shown = 0, early = 0, stale = 0;
  for (const TimedWait& timed : waits) {
    const std::int64_t frame = timed.wait.presented;
    if (frame == 0) continue;
    ++shown;
    if (timed.ended < frame) ++early;
    if (frame < timed.begun) ++stale;
  }
  EXPECT_GE(shown, waits.size() * 2 / 3) << "few waits ended by a frame the compositor showed";
  EXPECT_EQ(early, 0u) << "waits ended before the compositor's time of their frame";
  EXPECT_EQ(stale, 0u) << "waits ended by a frame shown before they began";
}

// Inside a compositor, keys typed with wtype (a virtual keyboard of its own for each
// call): a letter, a character of the code page, named keys, Ctrl with a letter, a dead
// key and the letter after it, and a key without a code of its own. Nothing arrives that
// was not typed: the last key, q, comes right after them.
TEST(WaylandKeysTest, KeysArriveAsTyped) {
  UseWindowBackend(MakeWaylandWindow());
  ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
  ClearKeys();
  struct Typed {
    const char* wtype;  // wtype's arguments
    std::string key;    // the key string it adds
  };
  const Typed typed[] = {
      {"e", "e"},
      {"W", "W"},
      {"\xc3\xbc", "\x81"},
      {"-k Up", "\xFFH"},
      {"-k Left", "\xFFK"},
      {"-k F1", "\xFF;"},
      {"-k F12", "\xFF\x86"},
      {"-k Return", "\r"},
      {"-M ctrl c -m ctrl", "\x03"},
      {"-k dead_acute e", "\x82"},
      {"-k F13", "\xFF\xFF"},
      {"q", "q"},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.wtype);
    // A stop of the machine cuts wtype's pause short; the key is then typed again.
    std::string key;
    for (int attempt = 0; attempt < 4 && key.empty(); ++attempt) {
      const std::string command = std::string("wtype -s 100 ") + t.wtype + " 2>/dev/null";
      if (std::system(command.c_str()) != 0) continue;
      for (int i = 0; i < 100 && key.empty(); ++i) {
        key = PollKey();
        if (key.empty()) WaitForKey(20);
      }
    }
    EXPECT_EQ(key, t.key);
    WaitForKey(200);
    EXPECT_EQ(PollKey(), "") << "more than one key";
  }
  CloseWindow();
}

// The keys the window added until none came for a moment, one after the other.
std::string KeysUntilQuiet() {
  std::string keys;
  for (int i = 0; i < 250 && keys.empty(); ++i) WaitForKey(20);
  for (std::string key; !(key = PollKey()).empty() || WaitForKey(300);) keys += key;
  return keys;
}

// Inside a compositor, with an input method that composes (it takes every key and commits
// a text for it): the text is the key, whatever was pressed, and the pressed key never
// reaches the game; once it is gone, keys come as typed again. The keys come from a
// keyboard plugged in for the whole test (tests/support/wayland_keyboard.cpp, beside this
// program), so that the window keeps the focus, and its text input with it.
TEST(WaylandInputMethodTest, ItsTextIsTheKey) {
  const std::filesystem::path beside =
      std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string command = (beside / "wayland_keyboard").string() + " >/dev/null";
  FILE* keyboard = popen(command.c_str(), "w");
  ASSERT_NE(keyboard, nullptr);
  UseWindowBackend(MakeWaylandWindow());
  ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
  ClearKeys();
  const auto type = [&](const char* key) {
    std::fprintf(keyboard, "%s\n", key);
    std::fflush(keyboard);
  };
  struct Composed {
    const char* pressed;
    const char* committed;
    std::string key;  // the key string it adds
  };
  const Composed composed[] = {
      {"u", "\xc3\xbc", "\x81"},              // ü
      {"a", "\xc3\xa4\xc3\xb6", "\x84\x94"},  // äö: two keys
      {"e", "\xe2\x82\xac", "\xFF\xFF"},      // €, which the code page lacks
  };
  {
    std::vector<std::string> texts;
    for (const Composed& c : composed) texts.push_back(c.committed);
    // The keyboard is there before the input method grabs it (sway 1.7 crashes at a grab
    // of no keyboard), and the window has it and the focus: a key typed before the window
    // had the keyboard is lost, and typed again.
    std::string before;
    for (int attempt = 0; attempt < 4 && before.empty(); ++attempt) {
      type("x");
      before = KeysUntilQuiet();
    }
    ASSERT_NE(before, "") << "no key before the input method";
    ASSERT_EQ(before.find_first_not_of('x'), std::string::npos) << before;
    TestInputMethod method(texts);
    ASSERT_TRUE(method.Ready()) << "the compositor offers no input method";
    for (int i = 0; i < 500 && !method.Active(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(method.Active()) << "the window asked for no text input";
    for (const Composed& c : composed) {
      SCOPED_TRACE(c.pressed);
      type(c.pressed);
      EXPECT_EQ(KeysUntilQuiet(), c.key);
    }
    EXPECT_EQ(method.Committed(), 3);
  }
  type("e");
  EXPECT_EQ(KeysUntilQuiet(), "e") << "keys after the input method went";
  pclose(keyboard);
  CloseWindow();
}

}  // namespace
