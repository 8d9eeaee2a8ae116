// A window backend without a window, for tests: keys come from the test, and every page
// the window would show can be inspected.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "display/window_backend.h"

using Frame = std::vector<Colour>;  // 300 x 300 colours, row by row

class HeadlessWindow final : public WindowBackend {
 public:
  ~HeadlessWindow() override {
    if (on_destroyed) on_destroyed();
  }
  bool Open(const std::string& title) override;
  void Close() override;
  void ShowVisiblePage() override;
  double RefreshRate() override { return refresh_rate; }
  bool AwaitRetrace() override;
  void SleepFrame(std::chrono::microseconds frame) override;
  int KeyWanted() override;
  bool ThreadLeftRunning() override { return thread_left_running; }
  bool WantsWords() override { return wants_words; }
  void ShowWords(const ScreenWords& words) override { words_shown.push_back(words); }

  // Set by the test.
  bool refuse_open = false;                    // Open fails, as without a display
  double refresh_rate = 0;                     // what the "display" reports
  std::function<void()> on_retrace;            // the retrace, awaited; unset: none to await
  std::function<void()> on_key_wanted;         // called when the game waits for a key,
                                               // again every 10 ms until one comes
  std::function<void(const Frame&)> on_frame;  // called with every page shown
  bool thread_left_running = false;            // as a window whose thread did not end
  bool wants_words = false;                    // as with a screen reader listening
  std::function<void()> on_destroyed;

  // Observed.
  std::string title;
  bool open = false;
  int frames_shown = 0;
  std::vector<std::chrono::microseconds> frames_slept;  // sleeps in place of a retrace
  Frame last_frame;
  std::vector<ScreenWords> words_shown;  // with wants_words, at every page shown
};

// Test seam: installs a fresh headless backend for the next OpenWindow and returns it.
HeadlessWindow& UseHeadlessWindow();
