// Choosing the retrace a wait aims at, on displays simulated by their retrace times.
#include "display/retrace_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double k60Hz = 1e6 / 60, k5994Hz = 1e6 / 59.94, k144Hz = 1e6 / 144;

// A display whose retraces come every `frame` microseconds from a given time on. One that
// rounds its counter to the nearest retrace reports the time it read the counter with it,
// and its notices come up to a millisecond early (a timer set in whole milliseconds), as
// Xvfb's do; one that counts exactly reports every retrace's own time.
struct Display {
  bool rounds = false;
  double frame = k60Hz;
  std::uint64_t count = 1000;  // the retrace at `time`
  std::uint64_t time = 5'000'000'000;

  std::uint64_t TimeOf(std::uint64_t k) const {
    return time + static_cast<std::uint64_t>(
                      std::llround((static_cast<double>(k) - static_cast<double>(count)) * frame));
  }
  // The notice of retrace k, as a wait hears it.
  Retrace Notice(std::uint64_t k) const { return {k, TimeOf(k) - (rounds ? (k * 397) % 1000 : 0)}; }
  // The counter read at `now`.
  Retrace Reading(std::uint64_t now) const {
    const double since = (static_cast<double>(now) - static_cast<double>(time)) / frame;
    if (rounds) return {count + static_cast<std::uint64_t>(std::llround(since)), now};
    const std::uint64_t k = count + static_cast<std::uint64_t>(std::floor(since));
    return {k, TimeOf(k)};
  }
  // The first retrace after `now`.
  std::uint64_t Next(std::uint64_t now) const {
    const double since = (static_cast<double>(now) - static_cast<double>(time)) / frame;
    return count + static_cast<std::uint64_t>(std::floor(since)) + 1;
  }
};

struct Case {
  std::string name;
  bool rounds;
  double frame;       // the display's real frame length
  int heard;          // retraces heard, one a frame, before the idle spell
  int apart;          // frames between two of them
  double idle;        // seconds from the last one heard to the wait
  double into_frame;  // how far into a frame the wait begins, 0 to 1
  int later;          // the retrace aimed at, counted from the first after now
  bool by_clock;      // the display's counter already shows it: its time is awaited
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// `later` 1: a display that rounds its counter, idle for longer than it was heard for, in
// the second half of a frame. Its count then stands for a retrace that may or may not be
// past, and the one after it is the first it can be asked for with certainty.
const Case kCases[] = {
    {"CountsExactlyEarlyInAFrame", false, k60Hz, 10, 12, 0.5, 0.2, 0, false},
    {"CountsExactlyLateInAFrame", false, k60Hz, 10, 12, 0.5, 0.8, 0, false},
    {"RoundsInTheFirstHalfOfAFrame", true, k60Hz, 10, 12, 0.5, 0.3, 0, false},
    {"RoundsInTheSecondHalfOfAFrame", true, k60Hz, 10, 12, 0.5, 0.7, 0, true},
    {"RoundsJustBeforeARetrace", true, k60Hz, 10, 12, 0.5, 0.97, 0, true},
    {"FirstWaitOfAll", true, k60Hz, 0, 1, 0, 0.7, 1, false},
    {"At5994HzAfterASecond", false, k5994Hz, 10, 12, 1, 0.9, 0, false},
    {"At5994HzAfter20Seconds", false, k5994Hz, 10, 12, 20, 0.9, 0, false},
    {"At5994HzAfter10Minutes", false, k5994Hz, 10, 12, 600, 0.9, 0, false},
    {"At5994HzRoundedAfterASecond", true, k5994Hz, 10, 12, 1, 0.8, 0, true},
    {"At5994HzRoundedAfter20Seconds", true, k5994Hz, 10, 12, 20, 0.8, 1, false},
    {"At5994HzRoundedAfter10MinutesHeardFor15", true, k5994Hz, 60, 900, 600, 0.8, 0, true},
};

class AimTest : public testing::TestWithParam<Case> {};

TEST_P(AimTest, AimsAtTheFirstRetraceAfterNow) {
  const Case& c = GetParam();
  const Display display{c.rounds, c.frame};
  RetraceHistory history;
  std::uint64_t last = display.count;
  for (int i = 0; i < c.heard; ++i) history.Heard(display.Notice(last += c.apart));
  const auto now = display.TimeOf(last) +
                   static_cast<std::uint64_t>(std::llround(c.idle * 1e6 / c.frame) * c.frame +
                                              c.into_frame * c.frame);
  const Retrace reading = display.Reading(now);
  const RetraceAim aim = AimAtNextRetrace(history, reading, now - 60, now, 0);
  const std::uint64_t aimed = display.Next(now) + static_cast<std::uint64_t>(c.later);
  EXPECT_EQ(aim.count, aimed);
  if (c.by_clock) {
    // Its own time, as near as the display's notices tell it (they come up to a
    // millisecond early); never a time already past.
    ASSERT_NE(aim.due, 0u);
    EXPECT_NEAR(static_cast<double>(aim.due), static_cast<double>(display.TimeOf(aimed)), 2000);
    EXPECT_GT(aim.due, now);
  } else {
    EXPECT_EQ(aim.due, 0u) << "awaited by clock, while the display would have told";
  }
  if (c.heard > 1) {
    EXPECT_NEAR(history.Frame(), c.frame, c.frame / 500);
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, AimTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A notice that comes after a newer one (its wait ran out before it came) teaches
// nothing, however far its time is off.
TEST(RetraceHistoryTest, ANoticeOlderThanTheLastIsIgnored) {
  const Display display{true, k60Hz};
  RetraceHistory history;
  for (std::uint64_t k = 1001; k <= 1060; ++k) history.Heard(display.Notice(k));
  const double frame = history.Frame();
  const std::optional<std::uint64_t> next = history.Foretell(1061);
  history.Heard({1050, display.TimeOf(1061)});
  history.Heard({1060, display.TimeOf(1070)});
  EXPECT_EQ(history.Frame(), frame);
  EXPECT_EQ(history.Foretell(1061), next);
}

// A window that goes from a 144 Hz monitor to a 60 Hz one: its count goes on, its
// retraces come at the new rate, and a few of them are enough to learn it again, for
// waits every frame and for waits a few frames apart.
TEST(RetraceHistoryTest, AWindowMovedToAMonitorOfAnotherRateIsFollowed) {
  for (const int apart : {1, 5}) {
    SCOPED_TRACE(apart);
    const Display fast{false, k144Hz};
    RetraceHistory history;
    std::uint64_t k = fast.count;
    for (int i = 0; i < 200; ++i) history.Heard(fast.Notice(k += apart));
    EXPECT_NEAR(history.Frame(), k144Hz, 1);
    const Display slow{true, k60Hz, k, fast.TimeOf(k)};
    for (int i = 0; i < 4; ++i) history.Heard(slow.Notice(k += apart));
    EXPECT_NEAR(history.Frame(), k60Hz, k60Hz / 50);

    const std::uint64_t now = slow.TimeOf(k + 2) + static_cast<std::uint64_t>(0.75 * k60Hz);
    const RetraceAim aim = AimAtNextRetrace(history, slow.Reading(now), now - 60, now, 0);
    EXPECT_EQ(aim.count, slow.Next(now));
    EXPECT_NEAR(static_cast<double>(aim.due), static_cast<double>(slow.TimeOf(aim.count)), 2000);
  }
}

// Xvfb reports a retrace up to a millisecond early and still counts it as to come for
// that long: the wait right after the one it ended aims at the retrace after it.
TEST(RetraceHistoryTest, OneRetraceEndsOneWait) {
  const Display display{true, k60Hz};
  RetraceHistory history;
  for (std::uint64_t k = 1001; k <= 1060; ++k) history.Heard({k, display.TimeOf(k) - 900});
  const std::uint64_t now = display.TimeOf(1060) - 850;
  const RetraceAim aim = AimAtNextRetrace(history, display.Reading(now), now - 60, now, 1060);
  EXPECT_EQ(aim.count, 1061u);
  EXPECT_EQ(aim.due, 0u);
}

// The learning never trusts a foretelling that the reading rules out: a counter that
// rounds is never more than half a frame off.
TEST(RetraceHistoryTest, AForetellingTheReadingRulesOutIsNotUsed) {
  const Display display{true, k60Hz};
  RetraceHistory history;
  for (std::uint64_t k = 1001; k <= 1100; ++k) history.Heard(display.Notice(k));
  // Its retraces now come half a frame earlier than those heard of (its clock was set).
  const Display shifted{true, k60Hz, display.count, display.time - 8000};
  const std::uint64_t now = shifted.TimeOf(1120) + static_cast<std::uint64_t>(0.9 * k60Hz);
  const RetraceAim aim = AimAtNextRetrace(history, shifted.Reading(now), now - 60, now, 0);
  EXPECT_EQ(aim.count, shifted.Reading(now).count + 1);
  EXPECT_EQ(aim.due, 0u);
}

}  // namespace
