// Where the next retrace of a display lies, worked out from what the display has told of
// its retraces: arithmetic on counts and times, without a connection. Times are
// microseconds of the monotonic clock, the clock X servers give retraces in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// A retrace as the display reports it: its count and its time.
struct Retrace {
  std::uint64_t count = 0;
  std::uint64_t time = 0;
};

// The retraces heard of as they happened, from which the frame length and the times of
// retraces to come are learnt.
class RetraceHistory {
 public:
  // A retrace the display reported when it came. One no later than the last heard of (a
  // notice that arrived after a newer one) teaches nothing. One that does not fit the
  // frame length learnt so far (the window went to a monitor of another rate, or the
  // display changed its rate) starts the learning over from the retrace before it.
  void Heard(Retrace retrace);

  // The frame length learnt, in microseconds; 0 until two retraces have been heard.
  double Frame() const;

  // The time of retrace `count` as the retraces heard of foretell it, when they can: the
  // frame length was learnt over at least as many frames as lie between the last retrace
  // heard of and `count`, so that an error in it adds up to no more than the retraces'
  // own unevenness. Reports come when a retrace comes or a little early, so the time
  // foretold follows the least early of the recent ones.
  std::optional<std::uint64_t> Foretell(std::uint64_t count) const;

 private:
  static constexpr std::size_t kRecent = 8;
  std::optional<Retrace> first_;  // where the learning began
  Retrace recent_[kRecent];       // the last retraces heard of, the newest at recent_[0]
  std::size_t heard_ = 0;         // how many of recent_ hold one
};

// What a wait aims at: a retrace by its count and, where the display's counter already
// shows that count though the retrace is still to come, the time it comes at.
struct RetraceAim {
  std::uint64_t count = 0;
  std::uint64_t due = 0;  // 0: the display's notice of `count` ends the wait; else this time
};

// The first retrace after `now`. `reading` is the display's counter with the time it gave,
// asked for at `asked`: a display that counts exactly gives the time of the retrace its
// counter stands at, which lies before the question; a display that rounds its counter
// to the nearest retrace (as Xvfb does) gives the time it read it, and in the second half
// of a frame its count is a retrace still to come, which a request for that count would
// not wait for.
// `ended` is the count the wait before ended at: no retrace ends two waits, even where a
// display reports one a little early and then still counts it as to come.
RetraceAim AimAtNextRetrace(const RetraceHistory& history, Retrace reading, std::uint64_t asked,
                            std::uint64_t now, std::uint64_t ended);
