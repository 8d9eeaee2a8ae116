// The platform beneath the display services: something that shows the visible page in a
// window and feeds the key queue. The system's window serves users; tests use the headless
// one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "display/key_queue.h"
#include "display/pages.h"
#include "display/screen_words.h"

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Opens a 300 x 300 window with the caption `title`. Returns false when no window can be
  // shown. Called on the game's thread.
  virtual bool Open(const std::string& title) = 0;
  // Closes the window; the backend may be opened again afterwards.
  virtual void Close() = 0;
  // The visible page has changed and must reach the screen.
  virtual void ShowVisiblePage() = 0;
  // Whether the words of the screen are wanted: a screen reader listens. Asked on the
  // game's thread whenever the visible page changes; never blocks.
  virtual bool WantsWords() { return false; }
  // The words of the page that has just become visible, handed over whole, on the game's
  // thread, holding the display lock. Never blocks on a screen reader.
  virtual void ShowWords(const ScreenWords& /*words*/) {}
  // Frames per second of the display, or 0 when it gives none.
  virtual double RefreshRate() = 0;
  // Blocks until the display's next vertical retrace, for two frames at most. Returns
  // false at once when this backend cannot await the retrace.
  virtual bool AwaitRetrace() { return false; }
  // The run is closing (the close was requested or waits in the queue), or no longer is:
  // while it is, a retrace wait in progress and every later one end at once. Called
  // holding the display lock, from any thread; never blocks.
  virtual void Closing(bool /*closing*/) {}
  // Blocks for one frame, in place of a retrace that cannot be awaited, or until the run
  // is closing.
  virtual void SleepFrame(std::chrono::microseconds frame) { SleepUnlessClosing(frame); }
  // The game is about to wait for a key and none is waiting. Returns after how many
  // milliseconds the wait asks again; 0 lets it sleep until a key or the close request.
  virtual int KeyWanted() { return 0; }
  // Whether a thread of this backend was left running when it closed (it met a lost
  // display, or did not finish in time). Such a backend is never destroyed.
  virtual bool ThreadLeftRunning() { return false; }
};

// Test seam: the backend the next OpenWindow uses. Without a call, it is the system's
// window (display/platform/system_window.h).
void UseWindowBackend(std::unique_ptr<WindowBackend> backend);

// Calls `read` with the visible page's 300 x 300 colours, holding the display lock.
void ReadVisiblePage(const std::function<void(const Colour* pixels)>& read);

// The words of the visible page, read holding the display lock, with `then` called under
// that same lock: a backend that starts taking words there is handed every later page's
// words, and none older. Any thread.
ScreenWords VisibleWords(const std::function<void()>& then = {});

// Called by a backend, from any thread, when its display has gone away for good (the X
// server ended, the connection broke). Every key read from then on yields the close
// request, so the game ends from its own thread.
void DisplayLost();
