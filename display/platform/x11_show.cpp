/*
 * Maps a window and keeps the thread waiting until the server confirms it is mapped or the caller
 * asks to stop. Each pass first takes a queued MapNotify for this window, then, once `again` has
 * passed since the last request, checks the map state and asks again. Otherwise it sleeps in poll
 * on the X connection and `wake_fd` for the time left.
 */
#include "display/platform/x11_show.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>

namespace {

Bool IsMapNotifyOf(Display*, XEvent* event, XPointer window) {
  // The window arrives as the address of the caller's local Window; XCheckIfEvent removes only
  // events this accepts, so all others stay queued.
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<const Window*>(window);
}

bool StillUnmapped(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsUnmapped;
}

}  // namespace

bool XShowWindow(void* opaque_display, unsigned long x_window, int wake_fd,
                 const std::function<bool()>& stop, std::chrono::milliseconds again) {
  auto* display = static_cast<Display*>(opaque_display);
  Window window = x_window;
  using Clock = std::chrono::steady_clock;
  XMapRaised(display, window);
  XFlush(display);
  Clock::time_point asked = Clock::now();
  for (;;) {
    XEvent event;
    // Reads what the server sent meanwhile, and takes the window's MapNotify alone.
    if (XCheckIfEvent(display, &event, IsMapNotifyOf, reinterpret_cast<XPointer>(&window))) {
      return true;
    }
    const auto waited = Clock::now() - asked;
    if (waited >= again) {
      // Mapped meanwhile with the notice already taken by someone else counts as shown.
      if (!StillUnmapped(display, window)) return true;
      XMapRaised(display, window);
      XFlush(display);
      // The interval restarts with each request, so `again` always counts from the latest one.
      asked = Clock::now();
      continue;
    }
    // Rounding up keeps a remainder under a millisecond from becoming a zero timeout, which would
    // make poll return at once and the loop spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(again - waited);
    pollfd sources[] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    poll(sources, 2, static_cast<int>(left.count()));
    if (sources[1].revents & POLLIN) {
      std::uint64_t count;
      // Reading the wake drains it, so the next poll does not return at once for the same wake.
      [[maybe_unused]] const ssize_t taken = read(wake_fd, &count, sizeof count);
      if (stop()) return false;
    }
  }
}
