// The window and its two pages of 300 x 300 colours (0xAARRGGBB; the top byte is stored but
// never shown). All drawing goes to the work page; the window shows the visible page.
#pragma once

#include <cstdint>
#include <string_view>

using Colour = std::uint32_t;

inline constexpr int PageWidth = 300;
inline constexpr int PageHeight = 300;
inline constexpr Colour MaskColour = 0x00FF00FF;  // red 255, green 0, blue 255

// Stores the caption (its first 127 characters) for the window OpenWindow creates.
void SetWindowTitle(std::string_view title);

// Opens the window on its own thread: 300 x 300 client pixels, 32 bits per pixel, one or two
// pages, never full screen; `refresh_rate` 0 leaves the rate to the system. Both pages start
// black, page 0 is work and visible page, white text on black, the text cursor top left.
// Returns 0, or IllegalFunctionCall for other sizes or depths, an open window, or no display.
int OpenWindow(int width, int height, int bits_per_pixel, int pages, bool no_full_screen,
               int refresh_rate);

// Closes the window and ends its thread; does nothing when none is open.
void CloseWindow();

bool WindowIsOpen();

// True once the open window's display has gone away (see DisplayLost); a run then ends
// with exit code 1. Cleared by OpenWindow.
bool DisplayWasLost();

// True when the window's thread was left running as the window closed or failed to open
// (stuck with a server that does not answer, parked after a lost display). The process
// must then end without running the libraries' exit handlers, which that thread may be
// inside of.
bool WindowThreadLeftRunning();

// Chooses the page that drawing goes to and the page the window shows (0 or 1 each).
void SelectPages(int work_page, int visible_page);

// Fills the work page with the text background colour. Mode 0 also returns the text cursor
// to the top-left cell; mode 1 leaves it where it is.
void ClearScreen(int mode = 0);

// Copies the work page onto the visible page and wakes the window to show it.
void CopyPage();

// Blocks until the display's next vertical retrace, two frames at the most. Where the
// retrace cannot be awaited, blocks for one frame at the display's refresh rate, or 16 ms
// when it gives none; once the display is lost, returns at once.
// Returns 0, or IllegalFunctionCall without a window.
int WaitVSync();
