// Showing a window on X11 so that it ends up on screen even beside a window manager that
// starts, or is replaced, at that moment. Knows Xlib, not SDL; the display is passed as
// an opaque pointer.
#pragma once

#include <chrono>
#include <functional>

// Asks the server to map `window` and waits for its MapNotify (the window must have
// StructureNotifyMask selected). A request that reaches a window manager before that
// manager is ready to handle it is lost, and nothing else asks again; so while the window
// is still unmapped after `again`, the request is repeated. Between requests the thread
// sleeps in poll on the display's connection and on `wake_fd`; `stop`, asked whenever that
// fd woke it, ends the wait early. Returns true once the window was mapped, false when
// stopped. Other events stay queued for whoever reads the display next.
bool XShowWindow(void* display, unsigned long window, int wake_fd,
                 const std::function<bool()>& stop,
                 std::chrono::milliseconds again = std::chrono::milliseconds(300));
