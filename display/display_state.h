// State shared by the display services' own files; nothing outside display/ includes this.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "display/pages.h"
#include "display/screen_words.h"
#include "display/window_backend.h"

inline constexpr int KeySlots = 16;  // one slot always stays free: 15 keys at most

struct DisplayState {
  // Guards the pages, the page numbers, the key queue and the arrival flag. Held by every
  // service while it works on them and by the window's thread while it reads the visible
  // page or adds a key.
  std::mutex lock;
  std::condition_variable key_arrived;
  std::array<std::array<Colour, PageWidth * PageHeight>, 2> pages{};
  std::array<PageWords, 2> words;  // beside each page, the words of what was drawn on it
  int work_page = 0;
  int visible_page = 0;
  std::array<int, KeySlots> keys{};
  int key_head = 0;  // oldest key
  int key_tail = 0;  // next free slot
  bool arrival = false;
  bool close_requested = false;  // sticky: every read yields the close request
  bool closing = false;          // close_requested, or the close request in the queue

  // Set by a backend from any thread.
  std::atomic<bool> display_lost{false};

  // Set by the game's thread holding the lock; read by other threads holding it (to tell
  // it that the run is closing) and by the game's thread.
  std::unique_ptr<WindowBackend> backend;

  // Touched by the game's thread only.
  bool window_open = false;
  std::string title;
  Colour foreground = 0xFFFFFFFF;
  Colour background = 0;
  int cursor_column = 0;
  int cursor_row = 0;
};

DisplayState& Display();

// The work page and its words; the caller holds Display().lock.
inline Colour* WorkPage() {
  return Display().pages[Display().work_page].data();
}
inline PageWords& WorkWords() {
  return Display().words[Display().work_page];
}

// Converts a coordinate the game passes as a floating-point number with a whole value.
// Values far off the page become a position from which nothing reaches the page.
int ToPixel(double coordinate);
