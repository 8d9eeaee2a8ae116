// Measures the retrace wait on the real window: the intervals between successive ShowPage
// calls in a loop, on the display named by DISPLAY. Usage: retrace_bench [CALLS] (60)
// Prints one line: the mean, the shortest and the longest interval in milliseconds.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "display/pages.h"
#include "flow/game_loop.h"
#include "tests/support/call_intervals.h"

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::stoi(argv[1]) : 60;
  SetWindowTitle("Zwickelspiel...");
  if (OpenWindow(300, 300, 32, 2, true, 0) != 0) return 1;
  SelectPages(1, 0);
  const std::vector<double> intervals = CallIntervals(calls, ShowPage);
  CloseWindow();
  double sum = 0;
  for (double interval : intervals) sum += interval;
  std::printf("%.2f %.2f %.2f\n", sum / calls,
              *std::min_element(intervals.begin(), intervals.end()),
              *std::max_element(intervals.begin(), intervals.end()));
}
