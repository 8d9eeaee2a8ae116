// A screen reader's view of the window. Where a screen reader is on, the window's thread
// starts a bridge to it: the bridge keeps the words last shown, answers the reader from
// them on a thread of its own, and tells the reader what changed. The game only hands
// words over; it never waits for the bridge or the reader.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "display/reader_keys.h"
#include "display/screen_words.h"

// How long a key waits at most for a screen reader's verdict before the game takes it. A
// reader answers in a few milliseconds; on a busy machine, one frozen for a moment, it
// may take some hundreds, and a verdict that comes later than this hands the reader's own
// key to the game. Toolkits wait seconds; a second keeps a reader that hangs from costing
// more than a moment, once.
inline constexpr std::chrono::milliseconds kReaderKeyPatience{1000};

class ScreenReaderBridge {
 public:
  virtual ~ScreenReaderBridge() = default;
  // The words of the page just shown. Any thread; returns at once.
  virtual void Show(const ScreenWords& words) = 0;
  // The window gained or lost the keyboard focus. Any thread; returns at once.
  virtual void Focused(bool focused) = 0;
  // The window's client area lies at (left, top) of the screen, each page pixel a
  // scale x scale block. Any thread; returns at once.
  virtual void Placed(int left, int top, int scale) = 0;
  // Offers a key the window received to the reader before the game sees it: true when the
  // reader consumed it, and the game must not see it. Waits kReaderKeyPatience at most,
  // and not at all while no reader listens to keys or an earlier key is unanswered. The
  // window's thread.
  virtual bool OfferKey(const ReaderKey& key) = 0;
  // Ends the bridge's thread, waiting `patience` at most. False when the thread had to be
  // left running (stuck on a bus that does not answer); the process must then end
  // without running exit handlers.
  virtual bool Stop(std::chrono::milliseconds patience) = 0;
};

// Watches the session bus for a screen reader on a thread of its own, so that a bus that
// does not answer never holds the window. It asks whether one is on when started and when
// asked to look again, and hears at once when the desktop turns one on (the accessibility
// bus's launcher says so). Without a session bus, or with no accessibility bus running, no
// reader is on, and nothing is started.
class ScreenReaderWatch {
 public:
  ScreenReaderWatch();
  ~ScreenReaderWatch();  // stops as Stop does, with no patience
  ScreenReaderWatch(const ScreenReaderWatch&) = delete;
  ScreenReaderWatch& operator=(const ScreenReaderWatch&) = delete;
  // Starts watching; `found` is called on the watch's thread when a reader is on, each time
  // it is told so, until Stop. False when no thread could be started. A watch stopped may
  // be started again.
  bool Start(std::function<void()> found);
  // Asks again whether a reader is on. Any thread; returns at once.
  void LookAgain();
  // Ends the watch, waiting `patience` at most. False when its thread had to be left
  // running (stuck on a bus that does not answer); `found` is not called again either way.
  bool Stop(std::chrono::milliseconds patience);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// Loads the bridge for this system's screen readers and starts it for a window with the
// caption `title`, which shows `shown`. Nullptr when it cannot be loaded or started.
std::unique_ptr<ScreenReaderBridge> StartScreenReaderBridge(const std::string& title,
                                                            const ScreenWords& shown);

// Test seam: the file the bridge is loaded from; by default the one beside the program.
void UseScreenReaderModule(const std::string& path);

// The entry of the loadable bridge: a bridge started as StartScreenReaderBridge says, or
// nullptr.
extern "C" ScreenReaderBridge* zw_start_screen_reader_bridge(const char* title,
                                                             const ScreenWords* shown);
