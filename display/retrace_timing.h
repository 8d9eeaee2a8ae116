// Where the next retrace of a display lies, worked out from what the display has told of
// its retraces: arithmetic on counts and times, without a connection. Times are
// microseconds of the monotonic clock, the clock X servers give retraces in.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// A retrace as the display reports it: its count and its time.
struct Retrace {
  std::uint64_t count = 0;
  std::uint64_t time = 0;
};

// The retraces heard of as they happened, from which the frame length and the times of
// retraces to come are learnt. Not every notice tells the truth about the window's
// retraces: one asked for long ago may come from the monitor the window was on then, at
// that monitor's pace and with counts ahead of the window's own. So the history holds
// every notice against the display's latest reading of the counter, and learns only from
// notices that fit.
class RetraceHistory {
 public:
  // The frame length the display mode reports, in microseconds; 0 when it gives none. A
  // frame learnt more than twice as long or less than half as long is not trusted.
  void Reported(double frame);

  // The counter as the display gave it, asked for at `asked`. A reading the retraces heard
  // of cannot account for (the display changed its rate, the window went to another
  // monitor, the counter stood still) starts the learning over. A display that counts
  // exactly gives the time of the retrace it stands at, which lies before the question:
  // that reading is a retrace heard of as well.
  void Read(Retrace reading, std::uint64_t asked);

  // A retrace the display reported when it came. It teaches nothing when it is no later
  // than the last heard of (a notice that arrived after a newer one), when its count is
  // one the latest reading rules out, or when it does not fit the frame length learnt.
  void Heard(Retrace retrace);

  // The frame length learnt, in microseconds: 0 until two retraces have been heard, and
  // while what was learnt lies outside the bounds (about 2 ms to 100 ms, and within a
  // factor of two of the reported frame).
  double Frame() const;

  // The time of retrace `count` as the retraces heard of foretell it, when they can: the
  // frame length was learnt over at least as many frames as lie between the last retrace
  // heard of and `count`, so that an error in it adds up to no more than the retraces'
  // own unevenness. Reports come when a retrace comes, a little early, or late when the
  // server was busy, so the time foretold follows the earliest of them.
  std::optional<std::uint64_t> Foretell(std::uint64_t count) const;

  // The frame length a wait goes by: learnt, or else reported, or else 16.7 ms; between
  // 2 and 100 ms.
  double Likely() const;

  // How long a wait may last at most: two frames, and so never more than 200 ms.
  std::chrono::microseconds Limit() const;

  // How often the learning started over: retraces asked for before then may be told at
  // another monitor's pace.
  std::uint64_t starts() const { return starts_; }

  // Whether a reading gave the time of the retrace its counter stood at: the display
  // counts exactly, and a reading with a later time was taken right after a retrace.
  bool CountsExactly() const { return exact_; }

 private:
  double Learnt() const;  // the frame length the retraces heard of give, bounded or not
  // The line the retraces heard of lie on: a retrace on it and the frame length. A notice
  // comes late when the server was busy and never more than a timer's millisecond early,
  // so the line runs under the first and the recent notices, along the edge of their lower
  // hull nearest to them on the whole: a notice that came late, the first one heard
  // included, neither tilts it nor moves it.
  struct Line {
    Retrace through;
    double frame = 0;
    double At(std::uint64_t count) const;  // the time of retrace `count` on it
  };
  std::optional<Line> Fit() const;
  double Shortest() const;
  double Longest() const;
  bool Bounded(double frame) const { return frame >= Shortest() && frame <= Longest(); }
  // Whether `retrace` can be one of the window's retraces, by the latest reading.
  bool Possible(const Retrace& retrace) const;
  // How far from the learnt line a retrace `distance` frames from the last heard of may
  // lie: the line is itself uncertain by the retraces' unevenness over the frames it was
  // learnt over, which adds up far ahead.
  double Leeway(double distance) const;
  void StartOver();

  static constexpr std::size_t kRecent = 8;
  double reported_ = 0;
  std::optional<Retrace> reading_;  // the latest reading of the counter
  Retrace first_[kRecent];          // the first retraces heard since the learning began
  std::size_t firsts_ = 0;          // how many of first_ hold one
  Retrace recent_[kRecent];         // the last retraces heard of, the newest at recent_[0]
  std::size_t heard_ = 0;           // how many of recent_ hold one
  std::uint64_t starts_ = 0;
  bool exact_ = false;
};

// The notices a wait asks for far ahead, 1, 2, 4, ... 2^17 frames on, so that after any
// spell without waits the retraces heard of span it. They wait in the connection unread
// until the next wait and wake nobody.
class SightingLadder {
 public:
  static constexpr int kRungs = 18;

  // Whether to ask for a new ladder after a wait that ended at retrace `ended`, at `now`:
  // the last one is used up, or the learning started over since it was asked for (its
  // notices may come from the monitor the window was on then), at most once a second.
  bool Due(std::uint64_t ended, const RetraceHistory& history, std::uint64_t now) const;
  void Asked(std::uint64_t ended, const RetraceHistory& history, std::uint64_t now);

 private:
  std::uint64_t until_ = 0;   // the last retrace of the last ladder
  std::uint64_t starts_ = 0;  // the history's starts when it was asked for
  std::optional<std::uint64_t> asked_at_;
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
