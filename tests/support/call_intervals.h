// The time between successive calls of a routine that waits, such as the retrace wait.
#pragma once

#include <chrono>
#include <vector>

// Calls `call` once to set the pace, then `count` more times; returns the intervals
// between those calls in milliseconds.
template <class Call>
std::vector<double> CallIntervals(int count, Call call) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> intervals;
  call();
  auto last = Clock::now();
  for (int i = 0; i < count; ++i) {
    call();
    const auto now = Clock::now();
    intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  return intervals;
}
