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
  // `closing`, when not -1, is a file descriptor that becomes readable when the run is to
  // end: it ends any wait at once. Returns false, connected to nothing, when the server
  // cannot be reached or lacks the extension.
  bool Start(const std::string& display_name, std::uint32_t window, int closing = -1);
  // Disconnects; Await then reports Unavailable.
  void Stop();

  enum class Outcome {
    Retrace,      // the next retrace has happened
    TimedOut,     // the wait ran into its limit first (a minimised window may not be
                  // counted, a machine may stall)
    Closing,      // the run is to end: `closing` became readable
    Unavailable,  // not started, the server refused a request, or the connection broke
  };
  // Blocks until the window's next retrace: two frames at the most, and never longer than
  // 200 ms. `reported` is the frame length the display mode reports (0: none); the
  // retraces heard of replace it, within bounds.
  Outcome Await(std::chrono::microseconds reported);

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
  Outcome AwaitRetrace(std::chrono::microseconds reported);
  // Asks for a notice at retrace `count`, or at once with the counter as it stands (0).
  // Returns the request's sequence number.
  std::uint32_t NotifyAt(std::uint32_t serial, std::uint64_t count);
  // Asks for a notice at retrace `count` (0: at once, with the counter as it stands) and
  // waits for it until `deadline`, hearing every retrace that other notices report.
  // Retrace: it came.
  Outcome Ask(std::uint64_t count, std::chrono::steady_clock::time_point deadline, Retrace& got);
  // Waits until `until`, hearing the notices that arrive meanwhile. Retrace: `until` came.
  Outcome Pass(std::chrono::steady_clock::time_point until);
  // Sleeps until the connection has something to read, `until` comes or the run closes.
  enum class Woke { Readable, Deadline, Closing };
  Woke Sleep(std::chrono::steady_clock::time_point until);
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
  int closing_ = -1;
  RetraceHistory history_;
  SightingLadder ladder_;
  std::uint64_t ended_ = 0;  // the retrace the last wait that met one ended at
  Wait last_wait_;
};
