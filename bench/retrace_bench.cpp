// Measures the retrace wait on the real window, on the display named by DISPLAY.
//   retrace_bench loop [CALLS]   ShowPage CALLS times in a row (60): the mean, the
//                                shortest and the longest interval in milliseconds
//   retrace_bench waits [WAITS]  ShowPage WAITS times (200), each after a pause of 0 to 3
//                                frames, told by the display's own retrace counter: how
//                                many ended at the retrace they aimed at, before it, after
//                                it, ran into their limit, and aimed further than the
//                                retrace after the counter's reading; then how many were
//                                awaited by clock (the counter showed the retrace early),
//                                and how many of those that ended at a retrace were held
//                                against the display's own time of it. "Before it" also
//                                counts a wait that ended before that time, as the
//                                display's notices, heard on a connection of the bench's
//                                own, place it (they come up to a millisecond early).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/pages.h"
#include "display/platform/sdl_window.h"
#include "flow/game_loop.h"
#include "tests/support/call_intervals.h"
#include "tests/support/retrace_recorder.h"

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
    const char* display = std::getenv("DISPLAY");
    WaitEnds ends(display ? display : "");
    srandom(1);
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 50000));
      ShowPage();
      const XRetrace::Wait& wait = last_retrace_wait;
      if (wait.outcome != XRetrace::Outcome::Retrace) {
        ++ran_out;
        continue;
      }
      ends.Ended(wait.aimed_at);
      early += wait.ended_at < wait.aimed_at;
      late += wait.ended_at > wait.aimed_at;
      at += wait.ended_at == wait.aimed_at;
      beyond += wait.aimed_at > wait.read_at + 1;
      by_clock += wait.by_clock;
    }
    // Held against the display's time, a wait that ended at its count may still have
    // ended early (the counter rounds).
    const WaitEnds::Held held = ends.Check();
    early += held.early;
    at -= held.early;
    const int held_count = held.held;
    std::printf("%d %d %d %d %d %d %d\n", at, early, late, ran_out, beyond, by_clock, held_count);
  }
  CloseWindow();
}
