/*
 * Installs Xlib's process-wide error handlers, keeping the lost-connection callback in an atomic
 * for whichever thread meets the error, and exposes two Display queries through opaque pointers.
 */
#include "display/platform/x11_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<void (*)()> lost_callback{nullptr};

int IgnoreProtocolError(Display*, XErrorEvent*) {
  return 0;
}

int OnConnectionBroken(Display*) {
  if (void (*on_lost)() = lost_callback.load()) on_lost();
  // Never returns, so Xlib's exit after this handler never runs.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

void GuardXlibErrors(void (*on_lost)()) {
  lost_callback = on_lost;
  XSetErrorHandler(IgnoreProtocolError);
  XSetIOErrorHandler(OnConnectionBroken);
}

int XlibConnectionFd(void* display) {
  return ConnectionNumber(static_cast<Display*>(display));
}

std::string XlibDisplayName(void* display) {
  return DisplayString(static_cast<Display*>(display));
}
