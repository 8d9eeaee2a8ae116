// A window's side of a screen reader, the same for every window on Linux: it watches for a
// reader, starts the bridge once one is on, hands the bridge the pages shown, the focus,
// the window's place and the keys, and stops it with the window. Pages shown while the
// bridge starts are kept for it, in order.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/platform/screen_reader.h"
#include "display/reader_keys.h"
#include "display/screen_words.h"

class ScreenReaderLink {
 public:
  ScreenReaderLink() = default;
  ScreenReaderLink(const ScreenReaderLink&) = delete;
  ScreenReaderLink& operator=(const ScreenReaderLink&) = delete;

  // Starts watching for a reader, for the window captioned `title`. The window's thread,
  // after its first picture: the watch's start takes a moment.
  void Start(const std::string& title);
  // True while a reader is on, from the moment its bridge starts.
  bool WantsWords() const { return on_; }
  // The words of the page just shown. Any thread; returns at once.
  void Show(const ScreenWords& words);
  // The window gained or lost the keyboard focus; a reader turned on while the game runs
  // is found at once where the desktop says so, and otherwise when the window gains the
  // focus, as the player comes back to it. The window's thread.
  void Focused(bool focused);
  // The window's client area lies at (left, top) of the screen, each page pixel a scale x
  // scale block. The window's thread.
  void Placed(int left, int top, int scale);
  // Offers a key to the reader before the game sees it: true when the reader took it. The
  // window's thread.
  bool OfferKey(const ReaderKey& key);
  // Stops the watch and the bridge. The window's thread, before the window goes.
  void Stop();
  // True when a watch or a bridge stuck on a bus that does not answer had to be left
  // running: the process must then end without running exit handlers.
  bool LeftRunning() const { return left_running_; }

 private:
  void StartBridge();  // the watch's thread

  std::string title_;  // written before the watch starts
  ScreenReaderWatch watch_;
  std::mutex lock_;
  bool focused_ = false;  // guarded by lock_
  struct {
    int left = 0, top = 0, scale = 1;
  } place_;                                     // guarded by lock_
  std::unique_ptr<ScreenReaderBridge> bridge_;  // guarded by lock_
  std::vector<ScreenWords> starting_;           // guarded by lock_: shown while it starts
  std::atomic<bool> on_{false};
  std::atomic<bool> left_running_{false};
};
