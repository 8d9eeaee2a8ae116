#include "display/platform/wayland_libdecor_frame.h"

#include <libdecor.h>

#include <atomic>

namespace {

// libdecor tells its errors without saying whose frame they are about; there is one
// window at a time.
std::atomic<bool> libdecor_failed{false};

// The interfaces, with their reserved members empty.
libdecor_interface Interface() {
  libdecor_interface calls{};
  calls.error = [](libdecor*, libdecor_error, const char*) { libdecor_failed = true; };
  return calls;
}
libdecor_interface kInterface = Interface();

}  // namespace

libdecor_frame_interface LibdecorFrame::FrameInterface() {
  libdecor_frame_interface calls{};
  calls.configure = [](libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    LibdecorFrame* self = Of(data);
    // Of fixed size, whatever the compositor offers.
    libdecor_state* state = libdecor_state_new(self->width_, self->height_);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    self->calls_.configured();
  };
  calls.close = [](libdecor_frame*, void* data) { Of(data)->calls_.closed(); };
  calls.commit = [](libdecor_frame*, void* data) { Of(data)->calls_.commit(); };
  // The game opens no popups.
  calls.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
  return calls;
}

bool LibdecorFrame::Open(wl_display* display, wl_surface* surface, const std::string& title,
                         const std::string& app_id, int width, int height, Calls calls) {
  Close();
  libdecor_failed = false;
  calls_ = std::move(calls);
  width_ = width;
  height_ = height;
  context_ = libdecor_new(display, &kInterface);
  if (!context_ || libdecor_failed) {
    Close();
    return false;
  }
  static libdecor_frame_interface frame_interface = FrameInterface();
  frame_ = libdecor_decorate(context_, surface, &frame_interface, this);
  if (!frame_ || libdecor_failed) {
    Close();
    return false;
  }
  libdecor_frame_set_title(frame_, title.c_str());
  libdecor_frame_set_app_id(frame_, app_id.c_str());
  libdecor_frame_set_min_content_size(frame_, width, height);
  libdecor_frame_set_max_content_size(frame_, width, height);
  // Neither resized nor full screen: the bar offers what the game can do.
  libdecor_frame_unset_capabilities(
      frame_,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  libdecor_frame_map(frame_);
  return true;
}

void LibdecorFrame::Close() {
  if (frame_) libdecor_frame_unref(frame_);
  frame_ = nullptr;
  if (context_) libdecor_unref(context_);
  context_ = nullptr;
}
