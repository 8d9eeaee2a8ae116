/*
 * Draws text onto the work page in two ways. DrawText places glyphs at any pixel position over
 * what is already there and records the whole string for a screen reader. PrintText writes
 * characters at the text cursor into a grid of cells, painting each cell's background, recording
 * each character, wrapping at the last column and scrolling the grid when the cursor passes the
 * bottom row. With no window open, PrintText goes to standard output instead. All state is shared
 * through Display(), and its lock is held for every page write.
 */
#include "display/text.h"

#include <algorithm>
#include <cstdio>

#include "display/display_errors.h"
#include "display/display_state.h"
#include "display/font.h"

namespace {

// Draws one glyph with its top-left corner at (left, top); the caller holds the lock.
// With `fill`, clear pixels take `background`, otherwise they keep what is there.
void DrawGlyph(Colour* page, int left, int top, std::uint8_t code, Colour foreground, bool fill,
               Colour background) {
  const Glyph& glyph = FontGlyph(code);
  for (int row = 0; row < GlyphSize; ++row) {
    const int y = top + row;
    if (y < 0 || y >= PageHeight) continue;
    for (int column = 0; column < GlyphSize; ++column) {
      const int x = left + column;
      if (x < 0 || x >= PageWidth) continue;
      // Bit 7 of a glyph row is its leftmost column: column 0 tests 0x80, column 7 tests 0x01.
      if (glyph[row] & (0x80 >> column)) {
        page[y * PageWidth + x] = foreground;
      } else if (fill) {
        page[y * PageWidth + x] = background;
      }
    }
  }
}

// Moves the text grid up by one row and clears its bottom row; the caller holds the lock.
void ScrollGrid(Colour* page, Colour background) {
  constexpr int kGridWidth = TextColumns * GlyphSize;
  constexpr int kGridHeight = TextRows * GlyphSize;
  // The loop stops while the source row is still inside the grid; pixels right of or below the
  // grid are left alone.
  for (int y = 0; y + GlyphSize < kGridHeight; ++y) {
    std::copy_n(&page[(y + GlyphSize) * PageWidth], kGridWidth, &page[y * PageWidth]);
  }
  for (int y = kGridHeight - GlyphSize; y < kGridHeight; ++y) {
    std::fill_n(&page[y * PageWidth], kGridWidth, background);
  }
}

void NextRow(DisplayState& d) {
  d.cursor_column = 0;
  // Past the bottom row the cursor stays on the last row and the grid scrolls, with its words, so
  // that a screen reader still matches the pixels.
  if (++d.cursor_row < TextRows) return;
  d.cursor_row = TextRows - 1;
  std::lock_guard guard(d.lock);
  ScrollGrid(WorkPage(), d.background);
  ScrollPrinted(WorkWords());
}

}  // namespace

void SetTextColour(Colour foreground) {
  Display().foreground = foreground;
}

void SetTextColour(Colour foreground, Colour background) {
  Display().foreground = foreground;
  Display().background = background;
}

int DrawText(double x, double y, std::string_view text) {
  DisplayState& d = Display();
  // An empty text or a closed window draws and notes nothing.
  if (!d.window_open || text.empty()) return IllegalFunctionCall;
  const int left = ToPixel(x);
  const int top = ToPixel(y);
  std::lock_guard guard(d.lock);
  NoteText(WorkWords(), left, top, text);
  Colour* page = WorkPage();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Computed in long long so that a long text cannot overflow; drawing stops at the first cell
    // that starts past the right edge.
    const long long cell_left = left + 8LL * static_cast<long long>(i);
    if (cell_left >= PageWidth) break;
    DrawGlyph(page, static_cast<int>(cell_left), top, static_cast<std::uint8_t>(text[i]),
              d.foreground, false, 0);
  }
  return 0;
}

void PrintText(std::string_view text, bool line_end) {
  DisplayState& d = Display();
  if (!d.window_open) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (line_end) std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  for (char character : text) {
    {
      std::lock_guard guard(d.lock);
      DrawGlyph(WorkPage(), d.cursor_column * GlyphSize, d.cursor_row * GlyphSize,
                static_cast<std::uint8_t>(character), d.foreground, true, d.background);
      // Noted under the same lock as the pixels, so a reader never sees one without the other.
      NotePrinted(WorkWords(), d.cursor_column, d.cursor_row, character);
    }
    if (++d.cursor_column == TextColumns) NextRow(d);
  }
  if (line_end) NextRow(d);
}
