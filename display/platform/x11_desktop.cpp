/*
 * Reads, on request, two things an X desktop publishes. The first is a resource value, parsed from
 * a fresh copy of the root window's RESOURCE_MANAGER text into a temporary Xrm database. The
 * second is the window manager's frame widths, taken from a window's _NET_FRAME_EXTENTS. Both read
 * a property with XGetWindowProperty and accept its data only when its type and format match. They
 * free what Xlib returned and give an empty optional on any mismatch or failure.
 */
#include "display/platform/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstring>

namespace {

// The property as it is now: the copy Xlib took when the connection opened may be older.
std::optional<std::string> ResourceManagerText(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  // Up to 16 MiB; desktops write a few kilobytes.
  if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 1L << 22,
                         False, XA_STRING, &type, &format, &items, &left, &data) != Success) {
    return {};
  }
  std::optional<std::string> text;
  // Only 8-bit STRING data is taken, with its length from `items` rather than from a terminator;
  // any other type or format gives nothing.
  if (data && type == XA_STRING && format == 8) text.emplace(reinterpret_cast<char*>(data), items);
  if (data) XFree(data);
  return text;
}

}  // namespace

std::optional<std::string> XResourceOf(void* opaque, const char* name, const char* class_name) {
  auto* display = static_cast<Display*>(opaque);
  const std::optional<std::string> text = ResourceManagerText(display);
  if (!text) return {};
  // Xrm needs its quark tables set up before a database is built.
  XrmInitialize();
  const XrmDatabase database = XrmGetStringDatabase(text->c_str());
  if (!database) return {};
  char* type = nullptr;
  XrmValue value{};
  std::optional<std::string> found;
  if (XrmGetResource(database, name, class_name, &type, &value) && value.addr) {
    // strnlen keeps the copy within `value.size`, so a trailing terminator counted in the size is
    // dropped.
    found.emplace(value.addr, strnlen(value.addr, value.size));
  }
  XrmDestroyDatabase(database);
  return found;
}

std::optional<FrameExtents> XFrameExtentsOf(void* opaque, unsigned long window) {
  auto* display = static_cast<Display*>(opaque);
  // With only_if_exists set, no atom is created: if none exists, no client has named the property,
  // so no frame can be set.
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
  if (extents == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                         &left, &data) != Success) {
    return {};
  }
  std::optional<FrameExtents> frame;
  // Exactly four CARDINALs, read in the order left, right, top, bottom that FrameExtents declares.
  if (data && type == XA_CARDINAL && format == 32 && items == 4) {
    // Xlib hands 32-bit items over as longs.
    const auto* widths = reinterpret_cast<const long*>(data);
    frame = FrameExtents{static_cast<int>(widths[0]), static_cast<int>(widths[1]),
                         static_cast<int>(widths[2]), static_cast<int>(widths[3])};
  }
  if (data) XFree(data);
  return frame;
}
