/*
 * These methods act out a window for a test. Each call the game makes is recorded in a public
 * field the test reads. Where a real window would wait for a retrace or a key, the test's hook is
 * called instead, or a default answer is given when no hook is set.
 */
#include "display/platform/headless_window.h"

#include <memory>

bool HeadlessWindow::Open(const std::string& window_title) {
  if (refuse_open) return false;
  title = window_title;
  open = true;
  return true;
}

void HeadlessWindow::Close() {
  open = false;
}

void HeadlessWindow::ShowVisiblePage() {
  ReadVisiblePage(
      [this](const Colour* pixels) { last_frame.assign(pixels, pixels + PageWidth * PageHeight); });
  ++frames_shown;
  if (on_frame) on_frame(last_frame);
}

bool HeadlessWindow::AwaitRetrace() {
  if (!on_retrace) return false;
  on_retrace();
  return true;
}

void HeadlessWindow::SleepFrame(std::chrono::microseconds frame) {
  frames_slept.push_back(frame);
  // The sleep is recorded, and it still happens through the base backend.
  WindowBackend::SleepFrame(frame);
}

int HeadlessWindow::KeyWanted() {
  if (!on_key_wanted) return 0;
  on_key_wanted();
  // Without a hook the answer is 0; with one it is 10, the interval in ms at which the header says
  // the hook is called again.
  return 10;
}

HeadlessWindow& UseHeadlessWindow() {
  auto backend = std::make_unique<HeadlessWindow>();
  HeadlessWindow& window = *backend;
  // Ownership moves to the backend slot, and the returned reference is valid only while that
  // backend lives.
  UseWindowBackend(std::move(backend));
  return window;
}
