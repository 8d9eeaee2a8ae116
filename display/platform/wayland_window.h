// The window on a Wayland desktop, of the game's own: an xdg_shell toplevel whose pictures
// are shared-memory buffers at the output's whole scale, keys read through xkbcommon, and
// retraces told by the compositor's frame callbacks. Knows Wayland, not SDL, X11 or GL.
#pragma once

#include <cstdint>
#include <memory>

#include "display/window_backend.h"

// Where the compositor draws no title bar of its own (it offers no server-side
// decorations, as GNOME's does not), libdecor draws one. With `only_with_title_bar`, such
// a compositor is no window where libdecor cannot serve it either.
std::unique_ptr<WindowBackend> MakeWaylandWindow(bool only_with_title_bar = false);

// Test seam: the last retrace wait of the Wayland window: whether it ended at a frame the
// compositor reported for it, and the compositor's time (milliseconds) of that frame. The
// game's thread only.
struct WaylandFrameWait {
  bool at_frame = false;
  std::uint32_t frame_time = 0;
  // Where the compositor reports when frames reach the screen: the time (monotonic clock,
  // ns) the frame that showed what the wait asked for reached it; 0 otherwise.
  std::int64_t presented = 0;
};
extern WaylandFrameWait last_wayland_frame_wait;

// Test seam: when the compositor said the last page put reached the screen (monotonic
// clock, ns), set just before the window's thread marks `KeyStage::Shown`. The window's
// thread only.
extern std::int64_t last_page_shown_at;
