#include "display/retrace_timing.h"

#include <algorithm>
#include <cmath>

namespace {

// How far apart a display's reports of a retrace and the retrace itself may lie, in
// microseconds: Xvfb sets its timers in whole milliseconds.
constexpr double kUnevenness = 2000;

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
  const double learnt_over = static_cast<double>(recent_[0].count - first_->count);
  return kUnevenness * std::abs(distance) / learnt_over;
}

void RetraceHistory::StartOver() {
  first_.reset();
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
    const Retrace& last = recent_[0];
    const double distance = Signed(reading.count, last.count);
    const double expected = static_cast<double>(last.time) + distance * frame;
    if (std::abs(static_cast<double>(reading.time) - expected) >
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
  if (const double frame = Learnt(); frame > 0) {
    if (!Bounded(frame)) {
      // Two retraces far apart (a counter that stood still) or close together: learnt
      // anew from the later one.
      first_ = recent_[0];
      heard_ = 1;
    } else {
      // Measured from a few retraces back, so that a small change of rate, which a single
      // frame cannot tell from unevenness, adds up before it is judged.
      const Retrace& since = recent_[heard_ - 1];
      const double distance = Signed(retrace.count, since.count);
      const double expected = static_cast<double>(since.time) + distance * frame;
      if (std::abs(static_cast<double>(retrace.time) - expected) > frame / 2 + Leeway(distance)) {
        return;
      }
    }
  }
  if (!first_) first_ = retrace;
  for (std::size_t i = (heard_ < kRecent ? heard_ : kRecent - 1); i > 0; --i)
    recent_[i] = recent_[i - 1];
  recent_[0] = retrace;
  if (heard_ < kRecent) ++heard_;
}

double RetraceHistory::Learnt() const {
  if (!first_ || heard_ == 0 || recent_[0].count <= first_->count) return 0;
  return static_cast<double>(recent_[0].time - first_->time) /
         static_cast<double>(recent_[0].count - first_->count);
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
  const double frame = Frame();
  if (frame <= 0) return std::nullopt;
  const Retrace& last = recent_[0];
  const std::uint64_t learnt_over = last.count - first_->count;
  if (count > last.count + learnt_over || last.count > count + learnt_over) return std::nullopt;
  // A display reports a retrace when it comes or a little early (Xvfb sets its timer in
  // whole milliseconds), and a server that was not scheduled at once reports it late: the
  // line goes through the middle of the recent retraces, which neither moves.
  double offsets[kRecent];
  for (std::size_t i = 0; i < heard_; ++i) {
    const double time =
        static_cast<double>(last.time) + Signed(recent_[i].count, last.count) * frame;
    offsets[i] = static_cast<double>(recent_[i].time) - time;
  }
  std::nth_element(offsets, offsets + heard_ / 2, offsets + heard_);
  const double time =
      static_cast<double>(last.time) + Signed(count, last.count) * frame + offsets[heard_ / 2];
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
  // reading leaves for it.
  const std::optional<std::uint64_t> due_next = history.Foretell(next.count);
  if (!due_next ||
      static_cast<double>(*due_next) - half_frame > static_cast<double>(now) + kUnevenness ||
      !fits(*due_next, reading_time + half_frame, reading_time + 3 * half_frame)) {
    return next;
  }
  const auto earliest = static_cast<std::uint64_t>(std::llround(reading_time + half_frame));
  const std::uint64_t at = std::max(*due_next, earliest);
  if (at <= now) return next;
  return {next.count, at};
}
