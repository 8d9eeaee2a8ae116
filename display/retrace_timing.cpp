#include "display/retrace_timing.h"

#include <algorithm>
#include <cmath>

namespace {

// How far apart a display's reports of a retrace and the retrace itself may lie, in
// microseconds: Xvfb sets its timers in whole milliseconds.
constexpr double kUnevenness = 2000;
// How much earlier than its retrace a report may come: a timer set in whole milliseconds
// fires up to one early.
constexpr double kEarliestReport = 1000;

// The bounds of any frame length believed, in microseconds: 500 Hz and 10 Hz.
constexpr double kShortestFrame = 2000;
constexpr double kLongestFrame = 100000;
// A frame length when the display gives none and none was learnt: 60 Hz.
constexpr double kUsualFrame = 1e6 / 60;
// The longest wait, whatever the frame length.
constexpr double kLongestWait = 200000;

double Signed(std::uint64_t a, std::uint64_t b) {
  return a >= b ? static_cast<double>(a - b) : -static_cast<double>(b - a);
}

}  // namespace

void RetraceHistory::Reported(double frame) {
  reported_ = frame > 0 ? frame : 0;
}

double RetraceHistory::Shortest() const {
  return std::max(kShortestFrame, reported_ / 2);
}

double RetraceHistory::Longest() const {
  return reported_ > 0 ? std::min(kLongestFrame, reported_ * 2) : kLongestFrame;
}

bool RetraceHistory::Possible(const Retrace& retrace) const {
  if (!reading_) return true;
  // The counter never runs backwards, nor faster than the shortest frame believed. A
  // retrace before the reading is one the counter had reached (a counter that rounds may
  // show the next one early: hence the one more).
  if (retrace.time <= reading_->time) return retrace.count <= reading_->count + 1;
  const double frames = static_cast<double>(retrace.time - reading_->time) / Shortest();
  return retrace.count + 1 >= reading_->count &&
         static_cast<double>(retrace.count) <= static_cast<double>(reading_->count + 1) + frames;
}

double RetraceHistory::Leeway(double distance) const {
  const double learnt_over = static_cast<double>(recent_[0].count - first_[0].count);
  return kUnevenness * std::abs(distance) / learnt_over;
}

void RetraceHistory::StartOver() {
  firsts_ = 0;
  heard_ = 0;
  ++starts_;
}

void RetraceHistory::Read(Retrace reading, std::uint64_t asked) {
  reading_ = reading;
  if (heard_ > 0 && !Possible(recent_[0])) {
    StartOver();
  } else if (const double frame = Frame(); frame > 0) {
    // A counter that rounds stands up to half a frame off the retraces' own times; one
    // that counts exactly stands at one of them.
    const Line line = *Fit();
    const double distance = Signed(reading.count, line.through.count);
    if (std::abs(static_cast<double>(reading.time) - line.At(reading.count)) >
        frame + kUnevenness + Leeway(distance)) {
      StartOver();
    }
  }
  if (reading.time < asked) {
    exact_ = true;
    Heard(reading);
  }
}

void RetraceHistory::Heard(Retrace retrace) {
  if (heard_ > 0 && (retrace.count <= recent_[0].count || retrace.time <= recent_[0].time)) {
    return;
  }
  if (!Possible(retrace)) return;
  if (const std::optional<Line> line = Fit()) {
    // Measured against the line, so that a small change of rate, which a single frame
    // cannot tell from unevenness, adds up before it is judged, and a notice that came
    // late by half a frame teaches nothing.
    const double distance = Signed(retrace.count, line->through.count);
    const bool fits = std::abs(static_cast<double>(retrace.time) - line->At(retrace.count)) <=
                      line->frame / 2 + Leeway(distance);
    if (!Bounded(line->frame) || (!fits && recent_[0].count - first_[0].count < kRecent)) {
      // Two retraces far apart (a counter that stood still) or close together, or a line
      // of a few frames that the next one does not fit (its first notice came late):
      // learnt anew from the latest.
      first_[0] = recent_[0];
      firsts_ = heard_ = 1;
    } else if (!fits) {
      return;
    }
  }
  if (firsts_ < kRecent) first_[firsts_++] = retrace;
  for (std::size_t i = (heard_ < kRecent ? heard_ : kRecent - 1); i > 0; --i)
    recent_[i] = recent_[i - 1];
  recent_[0] = retrace;
  if (heard_ < kRecent) ++heard_;
}

double RetraceHistory::Line::At(std::uint64_t count) const {
  return static_cast<double>(through.time) + Signed(count, through.count) * frame;
}

std::optional<RetraceHistory::Line> RetraceHistory::Fit() const {
  if (firsts_ == 0 || heard_ == 0 || recent_[0].count <= first_[0].count) return std::nullopt;
  // The first and the recent retraces, in order of their counts, each once.
  Retrace heard[2 * kRecent];
  std::size_t n = 0;
  for (std::size_t i = 0; i < firsts_; ++i) heard[n++] = first_[i];
  for (std::size_t i = heard_; i-- > 0;)
    if (recent_[i].count > heard[n - 1].count) heard[n++] = recent_[i];
  // Below which of them the line must run: their lower hull, as a chain of retraces along
  // which the slope only grows.
  const auto slope = [](const Retrace& from, const Retrace& to) {
    return Signed(to.time, from.time) / static_cast<double>(to.count - from.count);
  };
  Retrace hull[2 * kRecent];
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (m >= 2 && slope(hull[m - 2], hull[m - 1]) >= slope(hull[m - 1], heard[i])) --m;
    hull[m++] = heard[i];
  }
  // Of the lines under every retrace, the one nearest to them on the whole: the edge of
  // the hull above their middle count.
  double middle = 0;
  for (std::size_t i = 0; i < n; ++i)
    middle += static_cast<double>(heard[i].count - heard[0].count);
  middle = static_cast<double>(heard[0].count) + middle / static_cast<double>(n);
  std::size_t edge = 0;
  while (edge + 2 < m && static_cast<double>(hull[edge + 1].count) <= middle) ++edge;
  return Line{hull[edge], slope(hull[edge], hull[edge + 1])};
}

double RetraceHistory::Learnt() const {
  const std::optional<Line> line = Fit();
  return line ? line->frame : 0;
}

double RetraceHistory::Frame() const {
  const double frame = Learnt();
  return frame > 0 && Bounded(frame) ? frame : 0;
}

double RetraceHistory::Likely() const {
  const double learnt = Frame();
  const double frame = learnt > 0 ? learnt : reported_ > 0 ? reported_ : kUsualFrame;
  return std::clamp(frame, kShortestFrame, kLongestWait / 2);
}

std::chrono::microseconds RetraceHistory::Limit() const {
  return std::chrono::microseconds(std::llround(2 * Likely()));
}

std::optional<std::uint64_t> RetraceHistory::Foretell(std::uint64_t count) const {
  if (Frame() <= 0) return std::nullopt;
  const std::optional<Line> line = Fit();
  const Retrace& last = recent_[0];
  const std::uint64_t learnt_over = last.count - first_[0].count;
  if (count > last.count + learnt_over || last.count > count + learnt_over) return std::nullopt;
  // The line runs through the earliest report, and none comes more than a timer's
  // millisecond early: the retrace comes no later than that millisecond after the line.
  const double time = line->At(count) + kEarliestReport;
  if (time <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(std::llround(time));
}

bool SightingLadder::Due(std::uint64_t ended, const RetraceHistory& history,
                         std::uint64_t now) const {
  if (!asked_at_ || ended >= until_) return true;
  constexpr std::uint64_t kSecond = 1'000'000;
  return history.starts() != starts_ && now >= *asked_at_ + kSecond;
}

void SightingLadder::Asked(std::uint64_t ended, const RetraceHistory& history, std::uint64_t now) {
  until_ = ended + (std::uint64_t{1} << (kRungs - 1));
  starts_ = history.starts();
  asked_at_ = now;
}

RetraceAim AimAtNextRetrace(const RetraceHistory& history, Retrace reading, std::uint64_t asked,
                            std::uint64_t now, std::uint64_t ended) {
  const RetraceAim next{std::max(reading.count, ended) + 1, 0};
  if (reading.count <= ended) return next;
  // A time before the question is the time of the retrace the counter stands at: that one
  // is past, and the display waits for the next. So it is on a display that counts
  // exactly, when the retrace came between the question and the answer.
  if (reading.time < asked || history.CountsExactly()) return next;
  // The display read its counter as it answered. If it rounds, the retrace counted may be
  // up to half a frame ahead, or behind. The retraces heard of say which; a foretelling
  // further from where the reading allows than the retraces' unevenness explains is not
  // trusted, and one just beyond (its notices came a little late) is held to the bound.
  const double half_frame = history.Frame() / 2;
  const auto reading_time = static_cast<double>(reading.time);
  const auto fits = [&](std::uint64_t due, double from, double to) {
    return static_cast<double>(due) >= from - kUnevenness &&
           static_cast<double>(due) <= to + kUnevenness;
  };
  // The retrace counted, still ahead: awaited on this clock, never after the latest time
  // the reading leaves for it. Aiming past it would wait a whole frame more for a key
  // that came in time.
  const std::optional<std::uint64_t> due = history.Foretell(reading.count);
  if (!due || !fits(*due, reading_time - half_frame, reading_time + half_frame)) return next;
  if (*due > now) {
    const auto latest = static_cast<std::uint64_t>(std::llround(reading_time + half_frame));
    if (latest > now) return {reading.count, std::min(*due, latest)};
  }
  // The retrace after it. The counter shows it half a frame early, and a request for a
  // count the counter shows is taken for the next: where the request may reach the display
  // after that, the retrace's time is awaited instead, never before the earliest time the
  // reading leaves for it. (The time foretold is the latest the retrace may come at; the
  // counter may show it from a report's millisecond before that, and half a frame.)
  const std::optional<std::uint64_t> due_next = history.Foretell(next.count);
  if (!due_next ||
      static_cast<double>(*due_next) - kEarliestReport - half_frame >
          static_cast<double>(now) + kUnevenness ||
      !fits(*due_next, reading_time + half_frame, reading_time + 3 * half_frame)) {
    return next;
  }
  const auto earliest = static_cast<std::uint64_t>(std::llround(reading_time + half_frame));
  const std::uint64_t at = std::max(*due_next, earliest);
  if (at <= now) return next;
  return {next.count, at};
}
