// The window's scale on a screen of many dots per inch: the 300 x 300 picture is shown
// with each pixel a k x k block, k a whole number. Pure: the platforms find the desktop's
// dots per inch and the room on the screen, and show the blocks.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "display/pages.h"

// The room the window may take on the screen: the work area's size in pixels, less the
// frame that the window manager adds around the client area where it is known.
struct ScreenRoom {
  int width = 0;
  int height = 0;
};

// Dots per inch as a desktop writes them ("192", " 144.5"), or nothing for a text that is
// not a number (spaces around it aside), or a number that is not positive and finite.
std::optional<double> DpiOfText(std::string_view text);

// The largest whole k not above dpi / 96, at least 1, lowered until a client area of
// 300k x 300k fits `room`. Without a dpi, or with one below 192, k is 1; so it is when
// even 300 x 300 does not fit.
int WindowScale(std::optional<double> dpi, ScreenRoom room);

// Writes the 300 x 300 `page` scaled by k, each pixel a k x k block, into `out`: 300k rows
// of 300k colours, `pitch` bytes from the start of one row to the next.
void ScalePage(const Colour* page, int k, void* out, std::ptrdiff_t pitch);
