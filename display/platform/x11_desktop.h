// What an X11 desktop tells its programs: the resources it sets for them, read with Xlib's
// resource manager from the root window's RESOURCE_MANAGER property as it is when asked,
// and the frame the window manager puts around a window. Knows Xlib, not SDL; the display
// is passed as an opaque pointer.
#pragma once

#include <optional>
#include <string>

// The value of the resource `name` of class `class_name` (such as "Xft.dpi", "Xft.Dpi"),
// matched as Xlib matches resources, wildcards included; nothing when the desktop set none
// or the property cannot be read.
std::optional<std::string> XResourceOf(void* display, const char* name, const char* class_name);

// The frame's widths around a window's client area, in pixels.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager put around `window` (_NET_FRAME_EXTENTS), once it manages
// the window; nothing before, or without such a window manager.
std::optional<FrameExtents> XFrameExtentsOf(void* display, unsigned long window);
