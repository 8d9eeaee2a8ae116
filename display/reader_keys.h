// Keys offered to a screen reader before the game sees them. A reader takes its own
// commands (its modifier with a key, its review keys) from the key events of the window
// that has the focus, and says of each whether it consumed it. A reader that hangs costs a
// key a bounded moment, never the game.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// A key press or release as screen readers on X11 know it.
struct ReaderKey {
  bool press = true;
  std::uint32_t state = 0;    // the modifiers and buttons held, X's mask
  std::uint32_t keysym = 0;   // as the layout and the modifiers make it (KP_Home for 7)
  std::uint16_t keycode = 0;  // the hardware's
  std::uint32_t time = 0;     // the server's time of the event, milliseconds
  std::string text;           // what it types, or the keysym's name ("Insert", "KP_Enter")
};

// The verdicts on keys offered: the window's thread offers and waits, the reader's thread
// answers. Safe from any thread.
class KeyVerdicts {
 public:
  explicit KeyVerdicts(std::chrono::milliseconds patience) : patience_(patience) {}

  // Hands a key over by calling `hand_over` with its serial number, then waits for the
  // verdict on it, the patience at most. True when the reader consumed the key. False at
  // once, without handing anything over, while a key offered earlier is still unanswered
  // (a reader that hangs is not waited for again), or once closed.
  bool Offer(const std::function<void(std::uint64_t serial)>& hand_over);
  // The reader's verdict on the key handed over as `serial`; a verdict that comes after
  // its offer gave up is only taken as the end of that key.
  void Answer(std::uint64_t serial, bool consumed);
  // Ends every wait, now and later: no key is consumed from now on.
  void Close();

 private:
  const std::chrono::milliseconds patience_;
  std::mutex lock_;
  std::condition_variable answered_;
  std::uint64_t offered_ = 0;  // the serial of the key offered last
  std::uint64_t answered_serial_ = 0;
  bool consumed_ = false;  // the verdict on answered_serial_
  bool closed_ = false;
};
