#include "display/x11_retrace.h"

#include <poll.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace

bool XRetrace::Start(const std::string& display_name, std::uint32_t window) {
  Stop();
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

XRetrace::Outcome XRetrace::Await(std::chrono::microseconds frame) {
  last_wait_ = Wait{last_wait_.number + 1};
  last_wait_.outcome = AwaitRetrace(frame);
  return last_wait_.outcome;
}

XRetrace::Outcome XRetrace::AwaitRetrace(std::chrono::microseconds frame) {
  if (!connection_) return Outcome::Unavailable;
  const auto now = std::chrono::steady_clock::now();
  const auto deadline = now + 2 * frame;
  // The next retrace is reckoned from the last one heard of and asked for by its count.
  // Asking for "the next" (divisor 1) would do on a display whose counter stands at the
  // last retrace, but a server that rounds its counter to the nearest retrace, as Xvfb
  // does, would then answer a whole frame late on average instead of half a frame.
  std::uint64_t target = 0;
  std::uint64_t divisor = 1;
  const auto now_us = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count());
  if (last_ust_ != 0 && now_us >= last_ust_) {
    target = last_msc_ + (now_us - last_ust_) / static_cast<std::uint64_t>(frame.count()) + 1;
    divisor = 0;
  }
  last_wait_.aimed_at = target;
  const std::uint32_t serial = ++serial_;
  const xcb_void_cookie_t request =
      xcb_present_notify_msc(connection_, window_, serial, target, divisor, 0);
  xcb_flush(connection_);
  for (;;) {
    // Everything that has arrived first; a notice for an earlier, timed-out wait is stale.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
      const Reply<xcb_generic_event_t> event(raw);
      if (event->response_type == 0) {
        const auto* error = reinterpret_cast<xcb_generic_error_t*>(raw);
        if (error->sequence == (request.sequence & 0xFFFF)) return Outcome::Unavailable;
        continue;
      }
      if ((event->response_type & 0x7F) != XCB_GE_GENERIC) continue;
      const auto* notice = reinterpret_cast<xcb_present_complete_notify_event_t*>(raw);
      if (notice->extension == present_opcode_ &&
          notice->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY && notice->serial == serial) {
        last_msc_ = last_wait_.ended_at = notice->msc;
        last_ust_ = notice->ust;
        return Outcome::Retrace;
      }
    }
    if (xcb_connection_has_error(connection_)) return Outcome::Lost;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return Outcome::TimedOut;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                           static_cast<long>(nanoseconds % 1000000000)};
    pollfd connection{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ppoll(&connection, 1, &timeout, nullptr);
  }
}
