// A screen reader's view of the window. Where a screen reader is on, the window's thread
// starts a bridge to it: the bridge keeps the words last shown, answers the reader from
// them on a thread of its own, and tells the reader what changed. The game only hands
// words over; it never waits for the bridge or the reader.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "display/screen_words.h"

class ScreenReaderBridge {
 public:
  virtual ~ScreenReaderBridge() = default;
  // The words of the page just shown. Any thread; returns at once.
  virtual void Show(const ScreenWords& words) = 0;
  // The window gained or lost the keyboard focus. Any thread; returns at once.
  virtual void Focused(bool focused) = 0;
  // Ends the bridge's thread, waiting `patience` at most. False when the thread had to be
  // left running (stuck on a bus that does not answer); the process must then end
  // without running exit handlers.
  virtual bool Stop(std::chrono::milliseconds patience) = 0;
};

// Whether a screen reader is on, asked of the session bus in about a millisecond. Starts
// nothing: without a session bus, or with no accessibility bus running, the answer is no.
bool ScreenReaderIsOn();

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
