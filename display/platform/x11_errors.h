// Xlib's error handling, made fit for a window on a thread of its own. By default Xlib
// ends the whole process, from whatever thread meets the error, on any protocol error and
// on a broken connection. Here no X error ends the process: the game ends itself, from its
// own thread. Knows Xlib, not SDL; the display is passed as an opaque pointer.
#pragma once

#include <string>

// Installs the process-wide handlers; call before the window's connection is opened.
// Protocol errors are ignored. A broken connection calls `on_lost` and then parks the
// thread that met it for good: Xlib would exit once the handler returned, and the
// library that made the call (SDL) is not built to go on with a connection that is gone.
void GuardXlibErrors(void (*on_lost)());

// The file descriptor of `display`'s connection (an Xlib Display*), to sleep on until the
// server speaks.
int XlibConnectionFd(void* display);

// The name `display` was opened with, such as ":0".
std::string XlibDisplayName(void* display);
