// The vertical retrace of one X window, awaited through the Present extension on an X
// connection of its own, so that the thread that waits needs nothing of the window's
// thread. Knows xcb, not SDL.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "display/retrace_timing.h"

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
    Unavailable,  // not started, the server refused a request, or the connection broke
  };
  // Blocks until the window's next retrace, two frames at the most. `frame` is the frame
  // length the display reports; the retraces heard of replace it.
  Outcome Await(std::chrono::microseconds frame);

  // An X resource of this connection's own (0: not connected), by which a test can end
  // the connection alone.
  std::uint32_t resource() const { return connection_ ? event_id_ : 0; }

  // The frame length learnt from the retraces heard of, in microseconds; 0 before two.
  double LearntFrame() const { return history_.Frame(); }

  // A wait told by the display's own retrace counter.
  struct Wait {
    std::uint64_t number = 0;    // waits so far, this one included
    std::uint64_t read_at = 0;   // the count the display showed as the wait began
    std::uint64_t aimed_at = 0;  // the count of the retrace aimed at
    std::uint64_t ended_at = 0;  // the count of the retrace that ended it (Outcome::Retrace)
    bool by_clock = false;       // ended at the retrace's time: the counter showed it early
    Outcome outcome = Outcome::Unavailable;
  };
  const Wait& last_wait() const { return last_wait_; }

 private:
  enum class Notice { Got, TimedOut, Failed };
  Outcome AwaitRetrace(std::chrono::microseconds frame);
  // Asks for a notice at retrace `count` (0: at once, with the counter as it stands) and
  // waits for it until `deadline`, hearing every retrace that other notices report.
  Notice Ask(std::uint64_t count, std::chrono::steady_clock::time_point deadline, Retrace& got);
  // Waits until `until`, hearing the notices that arrive meanwhile; false if the
  // connection broke.
  bool Pass(std::chrono::steady_clock::time_point until);
  // Takes in what has arrived; the notice of request `serial` into `got`, if it came.
  enum class Arrived { Nothing, Notice, Error };
  Arrived TakeIn(std::uint32_t serial, std::uint32_t sequence, Retrace& got);
  // Asks for notices of retraces 1, 2, 4, ... 2^17 frames on, so that after any spell
  // without waits the retraces heard of span it; they wait in the connection unread
  // until the next wait and wake nobody.
  void AskForSightings();

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t window_ = 0;
  std::uint32_t event_id_ = 0;
  std::uint8_t present_opcode_ = 0;
  std::uint32_t serial_ = 0;
  RetraceHistory history_;
  std::uint64_t ended_ = 0;            // the retrace the last wait that met one ended at
  std::uint64_t sightings_until_ = 0;  // the last retrace AskForSightings asked for
  Wait last_wait_;
};
