// A title bar with a close button drawn by libdecor, for a Wayland surface on a compositor
// that draws none of its own (GNOME's offers no server-side decorations). libdecor makes
// the surface's xdg_toplevel and draws the bar in subsurfaces of it; its events come
// through the connection's default queue, so whoever dispatches that queue serves it.
// Knows libdecor and Wayland, not the game.
#pragma once

#include <functional>
#include <string>

struct libdecor;
struct libdecor_frame;
struct libdecor_frame_interface;
struct wl_display;
struct wl_surface;

class LibdecorFrame {
 public:
  // What the frame asks of the surface's owner.
  struct Calls {
    std::function<void()> configured;  // commit a picture: the frame was (re)configured
    std::function<void()> closed;      // the close button, or the compositor's close
    std::function<void()> commit;      // commit the surface: the bar changed
  };

  LibdecorFrame() = default;
  LibdecorFrame(const LibdecorFrame&) = delete;
  LibdecorFrame& operator=(const LibdecorFrame&) = delete;
  ~LibdecorFrame() { Close(); }

  // Frames `surface` as a toplevel of fixed content size `width` × `height`, named
  // `title` and `app_id`, and maps it. False when libdecor cannot serve the compositor.
  bool Open(wl_display* display, wl_surface* surface, const std::string& title,
            const std::string& app_id, int width, int height, Calls calls);
  // Lets the frame and libdecor go; the surface stays.
  void Close();
  bool IsOpen() const { return frame_ != nullptr; }

 private:
  static LibdecorFrame* Of(void* data) { return static_cast<LibdecorFrame*>(data); }
  static libdecor_frame_interface FrameInterface();

  libdecor* context_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool failed_ = false;
  Calls calls_;
};
