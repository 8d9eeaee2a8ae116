// The X resources a desktop sets for its programs, read with Xlib's resource manager from
// the root window's RESOURCE_MANAGER property, as the desktop left it when asked. Knows
// Xlib, not SDL; the display is passed as an opaque pointer.
#pragma once

#include <optional>
#include <string>

// The value of the resource `name` of class `class_name` (such as "Xft.dpi", "Xft.Dpi"),
// matched as Xlib matches resources, wildcards included; nothing when the desktop set none
// or the property cannot be read.
std::optional<std::string> XResourceOf(void* display, const char* name, const char* class_name);
