#include "display/retrace_timing.h"

#include <algorithm>
#include <cmath>

namespace {

// How far apart a display's reports of a retrace and the retrace itself may lie, in
// microseconds: Xvfb sets its timers in whole milliseconds.
constexpr double kUnevenness = 2000;

double Signed(std::uint64_t a, std::uint64_t b) {
  return a >= b ? static_cast<double>(a - b) : -static_cast<double>(b - a);
}

}  // namespace

void RetraceHistory::Heard(Retrace retrace) {
  if (heard_ > 0 && (retrace.count <= recent_[0].count || retrace.time <= recent_[0].time)) {
    return;
  }
  if (const double frame = Frame(); frame > 0) {
    // Measured from a few retraces back, so that a small change of rate, which a single
    // frame cannot tell from unevenness, adds up before it is judged. The frame length
    // learnt is itself uncertain by the retraces' unevenness over the frames it was learnt
    // over; far ahead, that adds up too.
    const Retrace& since = recent_[heard_ - 1];
    const double distance = Signed(retrace.count, since.count);
    const double learnt_over = static_cast<double>(recent_[0].count - first_->count);
    const double expected = static_cast<double>(since.time) + distance * frame;
    if (std::abs(static_cast<double>(retrace.time) - expected) >
        frame / 2 + kUnevenness * distance / learnt_over) {
      first_ = recent_[0];
      heard_ = 1;
    }
  }
  if (!first_) first_ = retrace;
  for (std::size_t i = (heard_ < kRecent ? heard_ : kRecent - 1); i > 0; --i)
    recent_[i] = recent_[i - 1];
  recent_[0] = retrace;
  if (heard_ < kRecent) ++heard_;
}

double RetraceHistory::Frame() const {
  if (!first_ || heard_ == 0 || recent_[0].count <= first_->count) return 0;
  return static_cast<double>(recent_[0].time - first_->time) /
         static_cast<double>(recent_[0].count - first_->count);
}

std::optional<std::uint64_t> RetraceHistory::Foretell(std::uint64_t count) const {
  const double frame = Frame();
  if (frame <= 0) return std::nullopt;
  const Retrace& last = recent_[0];
  const std::uint64_t learnt_over = last.count - first_->count;
  if (count > last.count + learnt_over || last.count > count + learnt_over) return std::nullopt;
  // A display reports a retrace when it comes or a little early (Xvfb sets its timer in
  // whole milliseconds), never before: the line goes through the latest of the recent
  // retraces, not their average.
  double latest = 0;
  for (std::size_t i = 1; i < heard_; ++i) {
    const double time =
        static_cast<double>(last.time) + Signed(recent_[i].count, last.count) * frame;
    latest = std::max(latest, static_cast<double>(recent_[i].time) - time);
  }
  const double time = static_cast<double>(last.time) + Signed(count, last.count) * frame + latest;
  if (time <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(std::llround(time));
}

RetraceAim AimAtNextRetrace(const RetraceHistory& history, Retrace reading, std::uint64_t asked,
                            std::uint64_t now, std::uint64_t ended) {
  const RetraceAim next{std::max(reading.count, ended) + 1, 0};
  if (reading.count <= ended) return next;
  // A time before the question is the time of the retrace the counter stands at: that one
  // is past, and the display waits for the next.
  if (reading.time < asked) return next;
  // The display read its counter as it answered. If it rounds, the retrace counted may
  // still be ahead, by up to half a frame: when the retraces heard of place it there, it is
  // awaited on this clock. A foretelling that does not fit the reading (the counter
  // is never more than half a frame off) is not trusted.
  const std::optional<std::uint64_t> due = history.Foretell(reading.count);
  if (!due || *due <= now) return next;
  if (std::abs(Signed(*due, reading.time)) > history.Frame() / 2) return next;
  return {reading.count, *due};
}
