#include "display/platform/x11_retrace.h"

#include <poll.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Marks the serial of a request that reads the counter.
constexpr std::uint32_t kReading = 0x80000000;
// Every other request's serial is the count it asks for, its low 30 bits, with bit 30 set
// so that none is 0: a notice tells which count was asked for.
constexpr std::uint32_t kCountBits = 0x3FFFFFFF;
constexpr std::uint32_t kAsking = 0x40000000;

std::uint32_t SerialFor(std::uint64_t count) {
  return kAsking | (static_cast<std::uint32_t>(count) & kCountBits);
}

std::uint64_t Microseconds(std::chrono::steady_clock::time_point time) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count());
}

}  // namespace

bool XRetrace::Start(const std::string& display_name, std::uint32_t window, int closing) {
  Stop();
  closing_ = closing;
  connection_ = xcb_connect(display_name.c_str(), nullptr);
  const xcb_query_extension_reply_t* extension =
      xcb_connection_has_error(connection_) ? nullptr
                                            : xcb_get_extension_data(connection_, &xcb_present_id);
  if (!extension || !extension->present) {
    Stop();
    return false;
  }
  const Reply<xcb_present_query_version_reply_t> version(xcb_present_query_version_reply(
      connection_,
      xcb_present_query_version(connection_, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
      nullptr));
  window_ = window;
  event_id_ = xcb_generate_id(connection_);
  const Reply<xcb_generic_error_t> refused(xcb_request_check(
      connection_, xcb_present_select_input_checked(connection_, event_id_, window_,
                                                    XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY)));
  if (!version || refused) {
    Stop();
    return false;
  }
  present_opcode_ = extension->major_opcode;
  return true;
}

void XRetrace::Stop() {
  if (connection_) xcb_disconnect(connection_);
  connection_ = nullptr;
}

XRetrace::Outcome XRetrace::Await(std::chrono::microseconds reported) {
  last_wait_ = Wait{last_wait_.number + 1};
  last_wait_.outcome = AwaitRetrace(reported);
  if (last_wait_.outcome == Outcome::Retrace) AskForSightings();
  return last_wait_.outcome;
}

void XRetrace::AskForSightings() {
  const std::uint64_t now = Microseconds(std::chrono::steady_clock::now());
  if (!ladder_.Due(ended_, history_, now)) return;
  for (int rung = 0; rung < SightingLadder::kRungs; ++rung) {
    const std::uint64_t count = ended_ + (std::uint64_t{1} << rung);
    NotifyAt(SerialFor(count), count);
  }
  xcb_flush(connection_);
  ladder_.Asked(ended_, history_, now);
}

XRetrace::Outcome XRetrace::AwaitRetrace(std::chrono::microseconds reported) {
  if (!connection_) return Outcome::Unavailable;
  history_.Reported(static_cast<double>(reported.count()));
  const auto deadline = std::chrono::steady_clock::now() + history_.Limit();

  // The counter as it stands, and the time the display gives with it.
  const std::uint64_t asked = Microseconds(std::chrono::steady_clock::now());
  Retrace reading;
  if (const Outcome outcome = Ask(0, deadline, reading); outcome != Outcome::Retrace) {
    return outcome;
  }
  history_.Read(reading, asked);
  const RetraceAim aim = AimAtNextRetrace(history_, reading, asked,
                                          Microseconds(std::chrono::steady_clock::now()), ended_);
  last_wait_.read_at = reading.count;
  last_wait_.aimed_at = aim.count;

  if (aim.due != 0) {
    const std::chrono::steady_clock::time_point due{std::chrono::microseconds(aim.due)};
    if (const Outcome outcome = Pass(std::min(due, deadline)); outcome != Outcome::Retrace) {
      return outcome;
    }
    if (std::chrono::steady_clock::now() < due) return Outcome::TimedOut;
    last_wait_.ended_at = ended_ = aim.count;
    last_wait_.by_clock = true;
    return Outcome::Retrace;
  }
  Retrace retrace;
  if (const Outcome outcome = Ask(aim.count, deadline, retrace); outcome != Outcome::Retrace) {
    return outcome;
  }
  last_wait_.ended_at = ended_ = retrace.count;
  return Outcome::Retrace;
}

std::uint32_t XRetrace::NotifyAt(std::uint32_t serial, std::uint64_t count) {
  // With divisor 0 a notice comes at retrace `count`, or at once when the counter has
  // reached it. A counter that rounds shows a retrace up to half a frame before it comes,
  // so a request that went out late (the machine stalled after the counter was read, or
  // did not run the game) would be answered at once, before its retrace. With divisor 1 a
  // count the counter has reached is taken for the next one: the notice comes at a
  // retrace, if one late.
  return xcb_present_notify_msc(connection_, window_, serial, count, count == 0 ? 0 : 1, 0)
      .sequence;
}

XRetrace::Outcome XRetrace::Ask(std::uint64_t count, std::chrono::steady_clock::time_point deadline,
                                Retrace& got) {
  // Reading the counter is asking for count 0 with divisor 0: the answer comes at once.
  const std::uint32_t serial = count == 0 ? kReading | (++serial_ & ~kReading) : SerialFor(count);
  const std::uint32_t sequence = NotifyAt(serial, count);
  xcb_flush(connection_);
  for (;;) {
    switch (TakeIn(serial, sequence, got)) {
      case Arrived::Notice:
        return Outcome::Retrace;
      case Arrived::Error:
        return Outcome::Unavailable;
      case Arrived::Nothing:
        break;
    }
    if (xcb_connection_has_error(connection_)) return Outcome::Unavailable;
    const Woke woke = Sleep(deadline);
    if (woke != Woke::Readable) return woke == Woke::Closing ? Outcome::Closing : Outcome::TimedOut;
  }
}

XRetrace::Outcome XRetrace::Pass(std::chrono::steady_clock::time_point until) {
  Retrace ignored;
  for (;;) {
    TakeIn(0, 0, ignored);
    if (xcb_connection_has_error(connection_)) return Outcome::Unavailable;
    const Woke woke = Sleep(until);
    if (woke != Woke::Readable) return woke == Woke::Closing ? Outcome::Closing : Outcome::Retrace;
  }
}

XRetrace::Woke XRetrace::Sleep(std::chrono::steady_clock::time_point until) {
  // The close comes first: a stalled machine may wake past the deadline with both due.
  if (closing_ >= 0) {
    pollfd closing{closing_, POLLIN, 0};
    if (poll(&closing, 1, 0) == 1) return Woke::Closing;
  }
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return Woke::Deadline;
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                         static_cast<long>(nanoseconds % 1000000000)};
  pollfd readable[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {closing_, POLLIN, 0}};
  ppoll(readable, closing_ >= 0 ? 2 : 1, &timeout, nullptr);
  return Woke::Readable;
}

XRetrace::Arrived XRetrace::TakeIn(std::uint32_t serial, std::uint32_t sequence, Retrace& got) {
  while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
    const Reply<xcb_generic_event_t> event(raw);
    if (event->response_type == 0) {
      const auto* error = reinterpret_cast<xcb_generic_error_t*>(raw);
      if (serial != 0 && error->sequence == (sequence & 0xFFFF)) return Arrived::Error;
      continue;
    }
    if ((event->response_type & 0x7F) != XCB_GE_GENERIC) continue;
    const auto* notice = reinterpret_cast<xcb_present_complete_notify_event_t*>(raw);
    if (notice->extension != present_opcode_ ||
        notice->event_type != XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
      continue;
    }
    const Retrace retrace{notice->msc, notice->ust};
    // A wait's notice, this wait's or one that came after its wait ran out, tells when a
    // retrace came; a reading's only sometimes (see RetraceHistory::Read). One that tells
    // of another count than the one asked for came late: a counter that rounds then
    // reports the count it has reached, at a time before that retrace.
    if ((notice->serial & kReading) == 0 &&
        (notice->msc & kCountBits) == (notice->serial & kCountBits)) {
      history_.Heard(retrace);
    }
    if (serial != 0 && notice->serial == serial) {
      got = retrace;
      return Arrived::Notice;
    }
  }
  return Arrived::Nothing;
}
