// Choosing the retrace a wait aims at, on displays simulated by their retrace times.
#include "display/retrace_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <random>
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
  int late = 0;       // microseconds the notices come late (a server slow to send them)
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
    // Notices that came a little late foretell the retrace just beyond the half frame the
    // reading leaves: the retrace is still awaited, not the one after it.
    {"RoundsJustPastTheMiddleOfAFrameNoticesLate", true, k60Hz, 10, 12, 0.5, 0.53, 0, true, 1500},
    {"RoundsAtTheMiddleOfAFrameNoticesLate", true, k60Hz, 10, 12, 0.5, 0.501, 0, true, 1500},
    // The counter shows the retrace past, and will show the next before a request for it
    // could reach the display, which would then take it for the one after: the next is
    // awaited by its time.
    {"RoundsJustBeforeTheMiddleOfAFrame", true, k60Hz, 10, 12, 0.5, 0.49, 0, true},
    {"RoundsJustBeforeTheMiddleOfAFrameNoticesLate", true, k60Hz, 10, 12, 0.5, 0.47, 0, true, 1500},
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
  for (int i = 0; i < c.heard; ++i) {
    Retrace notice = display.Notice(last += c.apart);
    notice.time += static_cast<std::uint64_t>(c.late);
    history.Heard(notice);
  }
  const auto now = display.TimeOf(last) +
                   static_cast<std::uint64_t>(std::llround(c.idle * 1e6 / c.frame) * c.frame +
                                              c.into_frame * c.frame);
  const Retrace reading = display.Reading(now);
  history.Read(reading, now - 60);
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

// A server short of the processor sends some notices late, the first one heard too; none
// comes more than a millisecond early. The times foretold are never before the retraces'
// own, nor more than the notices' unevenness after them.
TEST(RetraceHistoryTest, NoticesThatCameLateNeitherTiltNorMoveTheLine) {
  struct Lateness {
    const char* name;
    int (*late)(std::uint64_t k);  // microseconds the notice of retrace k came late
  };
  const Lateness cases[] = {
      {"the first, by 10 ms", [](std::uint64_t k) { return k == 1001 ? 10000 : 0; }},
      {"the first three, by 4 ms", [](std::uint64_t k) { return k <= 1003 ? 4000 : 0; }},
      {"the last, by 7 ms", [](std::uint64_t k) { return k == 1012 ? 7000 : 0; }},
      {"every other, by 5 ms", [](std::uint64_t k) { return k % 2 == 0 ? 5000 : 0; }},
      {"all but two, by 3 to 6 ms",
       [](std::uint64_t k) { return k == 1002 || k == 1011 ? 0 : 3000 + int(k % 4) * 1000; }},
  };
  const Display display{true, k60Hz};
  for (const Lateness& c : cases) {
    SCOPED_TRACE(c.name);
    RetraceHistory history;
    for (std::uint64_t k = 1001; k <= 1012; ++k) {
      Retrace notice = display.Notice(k);
      notice.time += static_cast<std::uint64_t>(c.late(k));
      history.Heard(notice);
    }
    for (std::uint64_t k = 1013; k <= 1022; ++k) {
      const std::optional<std::uint64_t> time = history.Foretell(k);
      if (!time) {
        ADD_FAILURE() << "no time foretold for retrace " << k;
        continue;
      }
      EXPECT_GE(*time, display.TimeOf(k)) << k;
      EXPECT_LE(*time, display.TimeOf(k) + 2000) << k;
    }
  }
}

// The learning never trusts a foretelling that the reading rules out: a counter that
// rounds is never more than half a frame off.
TEST(RetraceHistoryTest, AForetellingTheReadingRulesOutIsNotUsed) {
  const Display display{true, k60Hz};
  RetraceHistory history;
  for (std::uint64_t k = 1001; k <= 1100; ++k) history.Heard(display.Notice(k));
  // Its retraces now come 11 ms earlier than those heard of (its clock was set): more than
  // half a frame and the notices' unevenness.
  const Display shifted{true, k60Hz, display.count, display.time - 11000};
  const std::uint64_t now = shifted.TimeOf(1120) + static_cast<std::uint64_t>(0.9 * k60Hz);
  const RetraceAim aim = AimAtNextRetrace(history, shifted.Reading(now), now - 60, now, 0);
  EXPECT_EQ(aim.count, shifted.Reading(now).count + 1);
  EXPECT_EQ(aim.due, 0u);
}

// The frame a wait goes by, and so its limit of two frames: what the retraces showed
// while it lies within bounds, else what the mode reports; never more than 200 ms.
TEST(RetraceHistoryTest, TheFrameLearntIsBelievedOnlyWithinBounds) {
  struct Bound {
    const char* name;
    double retraces;  // the frame the retraces come at (0: none heard)
    double reported;  // the frame the mode reports (0: none)
    double limit;     // microseconds
  };
  const Bound bounds[] = {
      {"nothing known", 0, 0, 2 * k60Hz},
      {"learnt, no mode", k60Hz, 0, 2 * k60Hz},
      {"learnt within twice the mode's", k60Hz, 1e6 / 75, 2 * k60Hz},
      {"learnt more than twice the mode's", k60Hz, k144Hz / 1.5, 2 * k144Hz / 1.5},
      {"a mode of 1 Hz", 0, 1e6, 200000},
      {"a mode of 1000 Hz", 0, 1000, 4000},
      {"retraces a second apart", 1e6, 0, 2 * k60Hz},
      {"retraces 1 ms apart", 1000, 0, 2 * k60Hz},
  };
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.name);
    RetraceHistory history;
    history.Reported(b.reported);
    if (b.retraces > 0) {
      const Display display{false, b.retraces};
      for (std::uint64_t k = 1001; k <= 1010; ++k) history.Heard(display.Notice(k));
    }
    EXPECT_NEAR(static_cast<double>(history.Limit().count()), b.limit, 2);
  }
}

// The window's retraces in a simulation of whole runs: the monitors it is on, each with a
// counter that runs at its own pace (or stands still), and the game's waits on them as
// the X connection makes them, notices, readings, ladders of sightings and all.
namespace simulated {

constexpr double kSecond = 1e6;

// A monitor's retrace counter, as count against time: from each segment's start it runs at
// one retrace a `frame` (0: it stands still).
struct Segment {
  double from;
  double count;
  double frame;
};

struct Monitor {
  bool rounds = false;  // as Xvfb: the counter read rounds, notices come up to 1 ms early
  std::vector<Segment> segments;

  const Segment& At(double time) const {
    auto it = std::upper_bound(segments.begin(), segments.end(), time,
                               [](double t, const Segment& s) { return t < s.from; });
    return *(it == segments.begin() ? it : it - 1);
  }
  double CountAt(double time) const {
    const Segment& s = At(time);
    return s.frame > 0 ? s.count + (time - s.from) / s.frame : s.count;
  }
  // When the counter reaches `count`, or never (infinity).
  double TimeOf(double count) const {
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const Segment& s = segments[i];
      const double end = i + 1 < segments.size() ? segments[i + 1].from : 1e300;
      if (s.frame <= 0) continue;
      const double time = s.from + (count - s.count) * s.frame;
      if (time >= s.from - 1e-6 && time < end) return time;
    }
    return 1e300;
  }
};

// What a connection hears: a notice arriving at a time, telling of a retrace.
struct Notice {
  double arrives;
  Retrace said;
  bool own;                 // the notice the wait in progress asked for
  std::uint64_t asked = 0;  // the count asked for
};

struct Display {
  std::vector<Monitor> monitors;
  std::vector<std::pair<double, int>> window_on;    // from when the window is on which monitor
  std::vector<std::pair<double, double>> reported;  // from when the mode reports which frame
  std::vector<Notice> strays;                       // notices no wait asked for
  double busy = 0;  // a server short of the processor: now and then a notice up to this late

  // How late the server sends the notice of retrace `count`: most come in time, two in
  // five late, by a share of `busy` that the count draws.
  double Late(std::uint64_t count) const {
    const std::uint64_t draw = count * 2654435761u % 1000;
    return draw < 400 ? busy * static_cast<double>(draw) / 400 : 0;
  }

  int MonitorAt(double time) const {
    int on = window_on.front().second;
    for (const auto& [from, monitor] : window_on)
      if (from <= time) on = monitor;
    return on;
  }
  double ReportedAt(double time) const {
    double frame = 0;
    for (const auto& [from, value] : reported)
      if (from <= time) frame = value;
    return frame;
  }
  static std::uint64_t Whole(double count) { return static_cast<std::uint64_t>(count); }

  // The counter of the window's monitor, read at `time`.
  Retrace Reading(double time) const {
    const Monitor& m = monitors[MonitorAt(time)];
    const double count = m.CountAt(time);
    if (m.rounds) return {Whole(std::round(count)), Whole(time)};
    const std::uint64_t k = Whole(std::floor(count));
    return {k, Whole(m.TimeOf(static_cast<double>(k)))};
  }
  // The notice of retrace `count` asked for at `time`, on the monitor the window is on. A
  // count the counter has reached is taken for the next one (divisor 1).
  Notice Asked(double time, std::uint64_t count, bool own) const {
    const Monitor& m = monitors[MonitorAt(time)];
    count = std::max(count, Reading(time).count + 1);
    const double due = m.TimeOf(static_cast<double>(count));
    const double early = m.rounds ? static_cast<double>((count * 397) % 1000) : 0;
    const double sent = due - early + Late(count);
    // A counter that rounds reports the count it stands at when the notice goes out: the
    // next one, for a notice more than half a frame late.
    const std::uint64_t told = m.rounds ? Whole(std::round(m.CountAt(sent))) : count;
    return {std::max(time, sent), {std::max(told, count), Whole(sent)}, own, count};
  }
  // The times of retraces of the window's monitor about `time`: the first a wait begun
  // then may end at, the last, and the one after that. A monitor whose notices come up to
  // 1 ms early cannot tell a wait begun less than that before or after a retrace whether
  // it came: the wait may end at it or at the one after it.
  std::array<double, 3> Next(double time) const {
    const Monitor& m = monitors[MonitorAt(time)];
    const double first = std::floor(m.CountAt(time - (m.rounds ? 1000 : 0))) + 1;
    const double last = std::floor(m.CountAt(time + (m.rounds ? 1000 : 0))) + 1;
    return {m.TimeOf(first), m.TimeOf(last), m.TimeOf(last + 1)};
  }
  bool Stands(double time) const { return monitors[MonitorAt(time)].At(time).frame <= 0; }
};

// One wait as the simulation saw it.
struct Wait {
  double begun, ended, limit;
  bool retrace;       // ended at a retrace, not by its limit
  bool standing;      // the counter stood still as it began
  double first;       // the time of the first retrace it may end at
  double last;        // the time of the last one
  double after_last;  // the time of the retrace after that one
};

// The game's side: the waits of the X connection, told by the retrace timing.
class Game {
 public:
  explicit Game(const Display& display) : display_(display), pending_(display.strays) {}

  Wait Await(double begun) {
    history_.Reported(display_.ReportedAt(begun));
    const double limit = static_cast<double>(history_.Limit().count());
    const double deadline = begun + limit;
    HearUntil(begun);
    const double asked = begun - 60;
    const Retrace reading = display_.Reading(begun);
    history_.Read(reading, static_cast<std::uint64_t>(asked));
    const RetraceAim aim = AimAtNextRetrace(history_, reading, static_cast<std::uint64_t>(asked),
                                            static_cast<std::uint64_t>(begun), ended_);
    const auto [first, last, after_last] = display_.Next(begun);
    Wait wait{begun, deadline, limit, false, display_.Stands(begun), first, last, after_last};
    if (aim.due != 0) {
      const double due = static_cast<double>(aim.due);
      HearUntil(std::min(due, deadline));
      if (due <= deadline) {
        wait.ended = due;
        wait.retrace = true;
        ended_ = aim.count;
      }
    } else {
      pending_.push_back(display_.Asked(begun, aim.count, true));
      if (const std::optional<Notice> own = HearUntil(deadline, true)) {
        wait.ended = own->arrives;
        wait.retrace = true;
        ended_ = own->said.count;
      }
    }
    if (wait.retrace && ladder_.Due(ended_, history_, Whole(wait.ended))) {
      for (int rung = 0; rung < SightingLadder::kRungs; ++rung)
        pending_.push_back(display_.Asked(wait.ended, ended_ + (std::uint64_t{1} << rung), false));
      ladder_.Asked(ended_, history_, Whole(wait.ended));
    }
    return wait;
  }

 private:
  static std::uint64_t Whole(double time) { return static_cast<std::uint64_t>(time); }

  // Hears what arrives until `until`, in the order it arrives; with `own`, stops at the
  // wait's own notice. Every notice but a reading is heard, as the X connection does.
  std::optional<Notice> HearUntil(double until, bool own = false) {
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Notice& a, const Notice& b) { return a.arrives < b.arrives; });
    std::size_t i = 0;
    std::optional<Notice> found;
    for (; i < pending_.size() && pending_[i].arrives <= until; ++i) {
      // As the X connection does: a notice of another count than asked for came late.
      if (pending_[i].said.count == pending_[i].asked) history_.Heard(pending_[i].said);
      if (own && pending_[i].own) {
        found = pending_[i];
        ++i;
        break;
      }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
    for (Notice& notice : pending_) notice.own = false;  // a wait that ran out: heard later
    return found;
  }

  const Display& display_;
  std::vector<Notice> pending_;
  RetraceHistory history_;
  SightingLadder ladder_;
  std::uint64_t ended_ = 0;
};

}  // namespace simulated

struct RunCase {
  std::string name;
  simulated::Display display;
  double disturbed;  // when the disturbance begins
  double settled;    // when it is over: the waits may be out of step for a second from then
  double until;      // the end of the run
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr double kStart = 5000 * simulated::kSecond;

simulated::Monitor Steady(double frame, bool rounds, double count = 1000, double from = kStart) {
  return {rounds, {{from, count, frame}}};
}

// The window goes from one monitor to another at `at`: its count runs on from where it
// stood, at the new monitor's pace; what was asked for on the old monitor comes at the old
// one's pace.
RunCase Moved(std::string name, double from_frame, double to_frame, bool rounds, bool reports) {
  const double at = kStart + 20 * simulated::kSecond;
  simulated::Display display;
  display.monitors.push_back(Steady(from_frame, rounds));
  const double count = display.monitors[0].CountAt(at);
  display.monitors.push_back(Steady(to_frame, rounds, count, at));
  display.window_on = {{kStart, 0}, {at, 1}};
  if (reports) display.reported = {{kStart, from_frame}, {at, to_frame}};
  return {std::move(name), display, at, at, at + 20 * 60 * simulated::kSecond};
}

std::vector<RunCase> RunCases() {
  std::vector<RunCase> cases;
  cases.push_back(Moved("From144HzTo60Hz", k144Hz, k60Hz, true, false));
  cases.push_back(Moved("From144HzTo60HzWithTheModesRate", k144Hz, k60Hz, false, true));
  cases.push_back(Moved("From60HzTo144Hz", k60Hz, k144Hz, false, true));
  cases.push_back(Moved("From5994HzTo60Hz", k5994Hz, k60Hz, false, false));
  {
    // A notice told 600,000 counts ahead of the window's own.
    const double at = kStart + 20 * simulated::kSecond;
    simulated::Display display;
    display.monitors.push_back(Steady(k60Hz, true));
    display.window_on = {{kStart, 0}};
    const auto count = static_cast<std::uint64_t>(display.monitors[0].CountAt(at));
    display.strays.push_back(
        {at, {count + 600000, static_cast<std::uint64_t>(at)}, false, count + 600000});
    cases.push_back({"OneNotice600000Ahead", display, at, at, at + 600 * simulated::kSecond});
  }
  {
    // The counter stands still for ten minutes (the monitor slept), then runs on.
    const double at = kStart + 20 * simulated::kSecond, again = at + 600 * simulated::kSecond;
    simulated::Monitor monitor = Steady(k60Hz, false);
    const double count = monitor.CountAt(at);
    monitor.segments.push_back({at, count, 0});
    monitor.segments.push_back({again, count, k60Hz});
    simulated::Display display;
    display.monitors.push_back(monitor);
    display.window_on = {{kStart, 0}};
    display.reported = {{kStart, k60Hz}};
    cases.push_back(
        {"CounterStoodStillTenMinutes", display, at, again, again + 600 * simulated::kSecond});
  }
  {
    // Xvfb short of the processor from the first notice on: two notices in five come late,
    // by up to 30 ms, the first ones too.
    simulated::Display display;
    display.monitors.push_back(Steady(k60Hz, true));
    display.window_on = {{kStart, 0}};
    display.busy = 30000;
    const double end = kStart + 600 * simulated::kSecond;
    cases.push_back({"ServerShortOfTheProcessor", display, kStart, end, end});
  }
  return cases;
}

class RunTest : public testing::TestWithParam<RunCase> {};

// Whatever the display tells, no wait ends before the retrace after its start, and none
// lasts longer than 200 ms. A disturbance costs at most a second of waits out of step: ones
// that ran into their limit, missed the retrace, or had a limit shorter than a frame.
TEST_P(RunTest, WaitsStayInStepWithTheWindowsMonitor) {
  const RunCase& c = GetParam();
  simulated::Game game(c.display);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> share(0, 1);
  int waits = 0, early = 0, too_long = 0, out_of_step_before = 0, out_of_step_after = 0;
  double last_out_of_step = 0;
  for (double now = kStart; now < c.until;) {
    const simulated::Wait wait = game.Await(now);
    ++waits;
    // Notices come up to 1 ms early, and a time foretold from them is as early, or a
    // little more: the X-based tests allow 1.5 ms too.
    if (!wait.standing && wait.retrace && wait.ended < wait.first - 1500) ++early;
    if (wait.ended - wait.begun > 200000 || wait.limit > 200000) ++too_long;
    const bool in_step = wait.retrace && wait.ended < wait.after_last - 1000 &&
                         wait.limit >= std::min(wait.after_last - wait.last, 100000.0);
    if (!wait.standing && !in_step) {
      if (wait.begun < c.disturbed && wait.begun > kStart + simulated::kSecond)
        ++out_of_step_before;
      if (wait.begun > c.settled + simulated::kSecond) ++out_of_step_after;
      last_out_of_step = std::max(last_out_of_step, wait.begun);
    }
    // Mostly one wait after another; now and then a pause, a few times a long one, but
    // not across the disturbance's start or end.
    const double draw = share(random);
    const auto near = [&](double time) { return std::abs(wait.ended - time) < 12e6; };
    const bool long_pause = draw >= 0.95 && !near(c.disturbed) && !near(c.settled);
    now = wait.ended + 50 +
          (draw < 0.7    ? 0
           : !long_pause ? share(random) * 300000
                         : simulated::kSecond + share(random) * 9e6);
  }
  EXPECT_GT(waits, 1000);
  EXPECT_EQ(early, 0) << "waits ended before the retrace";
  EXPECT_EQ(too_long, 0) << "waits that could last longer than 200 ms";
  EXPECT_EQ(out_of_step_before, 0);
  EXPECT_EQ(out_of_step_after, 0) << "the last wait out of step began "
                                  << (last_out_of_step - c.settled) / 1e6
                                  << " s after the disturbance";
}

INSTANTIATE_TEST_SUITE_P(Displays, RunTest, testing::ValuesIn(RunCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
