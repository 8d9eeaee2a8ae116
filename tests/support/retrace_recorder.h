// The display's own times of its retraces, heard on an X connection of the recorder's own,
// and the waits held against them. The times (UST) are microseconds of the monotonic
// clock, the clock of std::chrono::steady_clock.
//
// It asks for a notice of every retrace of the screen's root window: a window's count is
// the screen's while it stays on one screen, and notices asked for on the root window
// reach no listener of the game's window, so the game hears nothing it would not hear
// anyway.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class RetraceRecorder {
 public:
  // Starts hearing the retraces of the X display `display_name`; nothing is recorded when
  // it cannot be reached or lacks the extension.
  explicit RetraceRecorder(const std::string& display_name)
      : connection_(xcb_connect(display_name.c_str(), nullptr)),
        stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (xcb_connection_has_error(connection_) || stop_ < 0) return;
    const xcb_query_extension_reply_t* present =
        xcb_get_extension_data(connection_, &xcb_present_id);
    if (!present || !present->present) return;
    present_opcode_ = present->major_opcode;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    event_id_ = xcb_generate_id(connection_);
    xcb_present_select_input(connection_, event_id_, root_, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    Ask(0);
    thread_ = std::thread(&RetraceRecorder::Listen, this);
  }
  ~RetraceRecorder() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
      thread_.join();
    }
    if (stop_ >= 0) close(stop_);
    xcb_disconnect(connection_);
  }
  RetraceRecorder(const RetraceRecorder&) = delete;
  RetraceRecorder& operator=(const RetraceRecorder&) = delete;

  // The display's time of retrace `count`, as early as the notices heard near it place
  // it: each notice places the retraces near it one frame apart, and one that came late
  // (the server was not scheduled at once, or was frozen) only places them later. A
  // server short of the processor sends every notice late for a while: the notices of
  // four seconds either side are taken, of which some came in time. (Xvfb's timers fire
  // up to a millisecond early, which the frame's length, measured over many frames, leaves
  // in the earliest place; holding a wait against it allows for that.) Empty when no
  // notice near it was heard. With `earliest` false, the middle of the places instead: on
  // a quiet machine, the likeliest time.
  std::optional<std::uint64_t> TimeOf(std::uint64_t count, bool earliest = true) const {
    std::lock_guard guard(lock_);
    // The frame, from pairs of notices half of all heard apart: a timer's millisecond then
    // adds up to little over so many frames (the span between two notices one after the
    // other is a frame give or take two milliseconds, and their middle lies anywhere in
    // that); the middle of the pairs, so that notices that came late move it not.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> heard(times_.begin(), times_.end());
    const std::size_t apart = heard.size() / 2;
    if (apart == 0) return std::nullopt;
    std::vector<double> spans;
    for (std::size_t i = 0; i + apart < heard.size(); ++i) {
      spans.push_back(static_cast<double>(heard[i + apart].second - heard[i].second) /
                      static_cast<double>(heard[i + apart].first - heard[i].first));
    }
    std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
    const double frame = spans[spans.size() / 2];
    constexpr std::uint64_t kNear = 240;

    std::vector<double> places;
    for (auto it = times_.lower_bound(count > kNear ? count - kNear : 0);
         it != times_.end() && it->first <= count + kNear; ++it) {
      places.push_back(static_cast<double>(it->second) -
                       (static_cast<double>(it->first) - static_cast<double>(count)) * frame);
    }
    if (places.empty()) return std::nullopt;
    if (earliest)
      return static_cast<std::uint64_t>(*std::min_element(places.begin(), places.end()));
    const auto middle = places.begin() + static_cast<std::ptrdiff_t>(places.size() / 2);
    std::nth_element(places.begin(), middle, places.end());
    return static_cast<std::uint64_t>(*middle);
  }

 private:
  // Asks for the notice of retrace `count`, or at once with the counter as it stands (0).
  // With divisor 1 a count the counter has reached (the recorder was frozen) is taken for
  // the next one: every notice but the first comes by the server's timer, at a retrace.
  void Ask(std::uint64_t count) {
    xcb_present_notify_msc(connection_, root_, static_cast<std::uint32_t>(count), count,
                           count == 0 ? 0 : 1, 0);
    xcb_flush(connection_);
  }

  // Keeps eight notices asked for ahead and records each.
  void Listen() {
    constexpr std::uint64_t kAhead = 8;
    std::uint64_t asked_until = 0;
    for (;;) {
      pollfd sources[] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {stop_, POLLIN, 0}};
      poll(sources, 2, 1000);
      if (sources[1].revents != 0 || xcb_connection_has_error(connection_)) return;
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const auto* notice = reinterpret_cast<xcb_present_complete_notify_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_GE_GENERIC &&
            notice->extension == present_opcode_ &&
            notice->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
          const std::uint64_t count = notice->msc;
          // One that tells of another count than the one asked for came late: Xvfb's
          // counter rounds, and it then reports the count it has reached, at a time before
          // that retrace.
          if (notice->serial != 0 && notice->serial == static_cast<std::uint32_t>(count)) {
            std::lock_guard guard(lock_);
            times_.emplace(count, notice->ust);
          }
          // Asked anew from the count heard: after a stall the notices asked for before it
          // come at the next retrace, and those after it keep coming for their own.
          if (count + 1 > asked_until) asked_until = count + 1;
          while (asked_until <= count + kAhead) Ask(asked_until++);
        }
        std::free(event);
      }
    }
  }

  xcb_connection_t* connection_;
  const int stop_;
  std::uint8_t present_opcode_ = 0;
  xcb_window_t root_ = 0;
  std::uint32_t event_id_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;
  std::map<std::uint64_t, std::uint64_t> times_;  // count: the time its notice gave
};

// Waits held against the display's own time of the retrace each aimed at. A machine that
// stalls only makes a wait end later; one that ends before that time ended early.
class WaitEnds {
 public:
  explicit WaitEnds(const std::string& display_name) : recorder_(display_name) {}

  // A wait aimed at retrace `aimed_at` has just ended.
  void Ended(std::uint64_t aimed_at) {
    ended_.emplace_back(aimed_at, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
  }

  struct Held {
    int held = 0;               // waits whose retrace the display's notices placed
    int early = 0;              // of those, ended before it
    std::int64_t earliest = 0;  // microseconds the earliest of all ended before it
  };
  // Xvfb's notices, the game's and the recorder's, come up to a millisecond before the
  // retrace, each by a timer of its own: the display's time is taken with half as much
  // again for the recorder's placing.
  Held Check() const {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the notices after the last
    Held result;
    for (const auto& [aimed_at, at] : ended_) {
      const std::optional<std::uint64_t> time = recorder_.TimeOf(aimed_at);
      if (!time) continue;
      ++result.held;
      const std::int64_t before = static_cast<std::int64_t>(*time) - at;
      result.earliest = std::max(result.earliest, before);
      if (before > 1500) ++result.early;
    }
    return result;
  }

 private:
  RetraceRecorder recorder_;
  std::vector<std::pair<std::uint64_t, std::int64_t>> ended_;  // aimed at; when it ended
};
