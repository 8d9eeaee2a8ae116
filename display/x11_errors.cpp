/*
 * Installs Xlib error handlers so that protocol errors are ignored and a broken connection reports
 * the loss through a callback. GuardXlibErrors sets the callback and handlers. GuardXlibConnection
 * then marks the one display whose exit handler returns instead of exiting.
 */
#include "display/x11_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<void (*)()> lost_callback{nullptr};
std::atomic<Display*> guarded_display{nullptr};

int IgnoreProtocolError(Display*, XErrorEvent*) {
  return 0;
}

int OnConnectionBroken(Display* display) {
  if (void (*on_lost)() = lost_callback.load()) on_lost();
  if (display == guarded_display.load()) return 0;  // its exit handler returns as well
  // A broken connection of any other display parks its thread for good, since returning here would
  // let Xlib end the process.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void ReturnInsteadOfExit(Display*, void*) {}

}  // namespace

void GuardXlibErrors(void (*on_lost)()) {
  lost_callback = on_lost;
  XSetErrorHandler(IgnoreProtocolError);
  XSetIOErrorHandler(OnConnectionBroken);
}

void GuardXlibConnection(void* display) {
  auto* x_display = static_cast<Display*>(display);
  XSetIOErrorExitHandler(x_display, ReturnInsteadOfExit, nullptr);
  guarded_display = x_display;
}

int XlibConnectionFd(void* display) {
  return ConnectionNumber(static_cast<Display*>(display));
}

std::string XlibDisplayName(void* display) {
  return DisplayString(static_cast<Display*>(display));
}
