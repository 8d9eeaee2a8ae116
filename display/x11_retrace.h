// The vertical retrace of one X window, awaited through the Present extension on an X
// connection of its own, so that the thread that waits needs nothing of the window's
// thread. Knows xcb, not SDL.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct xcb_connection_t;

class XRetrace {
 public:
  XRetrace() = default;
  XRetrace(const XRetrace&) = delete;
  XRetrace& operator=(const XRetrace&) = delete;
  ~XRetrace() { Stop(); }

  // Connects to the X display `display_name` and asks to hear of `window`'s retraces.
  // Returns false, connected to nothing, when the server cannot be reached or lacks the
  // extension.
  bool Start(const std::string& display_name, std::uint32_t window);
  // Disconnects; Await then reports Unavailable.
  void Stop();

  enum class Outcome {
    Retrace,      // the next retrace has happened
    TimedOut,     // two frames passed first (a minimised window may not be counted)
    Lost,         // the connection broke: the display is gone
    Unavailable,  // not started, or the server refused the request
  };
  // Blocks until the window's next retrace, two frames of `frame` at the most.
  Outcome Await(std::chrono::microseconds frame);

  // A wait told by the display's own retrace counter.
  struct Wait {
    std::uint64_t number = 0;    // waits so far, this one included
    std::uint64_t aimed_at = 0;  // the count asked for; 0: the next retrace, whatever its count
    std::uint64_t ended_at = 0;  // the count of the retrace that ended it (Outcome::Retrace)
    Outcome outcome = Outcome::Unavailable;
  };
  const Wait& last_wait() const { return last_wait_; }

 private:
  Outcome AwaitRetrace(std::chrono::microseconds frame);

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t window_ = 0;
  std::uint32_t event_id_ = 0;
  std::uint8_t present_opcode_ = 0;
  std::uint32_t serial_ = 0;
  // The last retrace heard of: its count and its time (microseconds of the monotonic
  // clock), from which the next one is reckoned.
  std::uint64_t last_msc_ = 0;
  std::uint64_t last_ust_ = 0;
  Wait last_wait_;
};
