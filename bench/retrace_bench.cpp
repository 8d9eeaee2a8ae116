// Measures the retrace wait on the real window, on the display named by DISPLAY.
//   retrace_bench loop [CALLS]   ShowPage CALLS times in a row (60): the mean, the
//                                shortest and the longest interval in milliseconds
//   retrace_bench waits [WAITS]  ShowPage WAITS times (200), each after a pause of 0 to 3
//                                frames, told by the display's own retrace counter: how
//                                many ended at the retrace they aimed at, before it, after
//                                it, ran into their two-frame limit, and aimed further than
//                                the retrace after the counter's reading; then how many
//                                were awaited by clock (the counter showed the retrace
//                                early). "Before it" also counts a wait after which the
//                                counter, read on a connection of the bench's own, still
//                                stands below the retrace aimed at: the check on the
//                                waits that end by the game's own clock.
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "display/pages.h"
#include "display/platform/sdl_window.h"
#include "flow/game_loop.h"
#include "tests/support/call_intervals.h"

namespace {

// Reads the display's retrace counter on a connection of its own, through the root
// window: a window's count is the screen's until it moves to another screen, and the
// game's window never does.
class RetraceCounter {
 public:
  RetraceCounter() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_present_select_input(connection_, xcb_generate_id(connection_), root_,
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
  }
  ~RetraceCounter() { xcb_disconnect(connection_); }
  RetraceCounter(const RetraceCounter&) = delete;
  RetraceCounter& operator=(const RetraceCounter&) = delete;

  // The count as it stands now (asking for count 0 is answered at once); 0 if the
  // connection failed.
  std::uint64_t Read() {
    xcb_present_notify_msc(connection_, root_, ++serial_, 0, 0, 0);
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const auto* notice = reinterpret_cast<xcb_present_complete_notify_event_t*>(event);
      const bool ours = (event->response_type & 0x7F) == XCB_GE_GENERIC &&
                        notice->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                        notice->serial == serial_;
      const std::uint64_t count = notice->msc;
      std::free(event);
      if (ours) return count;
    }
    return 0;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  std::uint32_t serial_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "loop";
  const int count = argc > 2 ? std::stoi(argv[2]) : what == "loop" ? 60 : 200;
  SetWindowTitle("Zwickelspiel...");
  if (OpenWindow(300, 300, 32, 2, true, 0) != 0) return 1;
  SelectPages(1, 0);
  if (what == "loop") {
    const std::vector<double> intervals = CallIntervals(count, ShowPage);
    double sum = 0;
    for (double interval : intervals) sum += interval;
    std::printf("%.2f %.2f %.2f\n", sum / count,
                *std::min_element(intervals.begin(), intervals.end()),
                *std::max_element(intervals.begin(), intervals.end()));
  } else {
    int at = 0, early = 0, late = 0, ran_out = 0, beyond = 0, by_clock = 0;
    RetraceCounter counter;
    srandom(1);
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 50000));
      ShowPage();
      const std::uint64_t now = counter.Read();
      const XRetrace::Wait& wait = last_retrace_wait;
      if (wait.outcome != XRetrace::Outcome::Retrace) {
        ++ran_out;
        continue;
      }
      const bool before = wait.ended_at < wait.aimed_at || now < wait.aimed_at;
      at += wait.ended_at == wait.aimed_at && !before;
      early += before;
      late += wait.ended_at > wait.aimed_at;
      beyond += wait.aimed_at > wait.read_at + 1;
      by_clock += wait.by_clock;
    }
    std::printf("%d %d %d %d %d %d\n", at, early, late, ran_out, beyond, by_clock);
  }
  CloseWindow();
}
