// What the screen says in words. Beside each page the display services keep the words of
// what was drawn on it: every text, and every mark set into one of the board's cells. They
// become visible with the pixels (CopyPage), so that a screen reader reads what the
// screen shows, no more and no less.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "display/pages.h"

struct PageWords {
  struct Text {
    int left, top, right, bottom;  // the pixels it covers, right and bottom excluded
    std::string text;              // code page 437, as drawn
  };
  struct Mark {
    int left, top, right, bottom;
    int cell;                // 0 to 8, reading order
    std::string_view words;  // "Kreuz", "Kreis, in der Reihe", ...
  };
  std::vector<Text> texts;  // in the order drawn
  std::vector<Mark> marks;
  // Characters printed at the text cursor: 37 rows of 37 cells, 0 where nothing is.
  std::array<std::string, 37> printed{};
};

// Everything on the page is gone (ClearScreen).
void ClearWords(PageWords& words);
// A text drawn at (left, top); a text wholly off the page says nothing.
void NoteText(PageWords& words, int left, int top, std::string_view text);
// An image of width x height drawn at (left, top). An opaque one hides every text and mark
// it covers whole; an image of a mark (by the bitmap it was loaded from: "Kreuz.BMP",
// "KreisHell.BMP", ...) whose middle lies in a cell of the board becomes that cell's mark.
void NoteImage(PageWords& words, int left, int top, int width, int height, bool opaque,
               std::string_view source);
// A character printed into the cell of the text grid at (column, row).
void NotePrinted(PageWords& words, int column, int row, char character);
// The text grid moved up by one row.
void ScrollPrinted(PageWords& words);

// A rectangle of the page in page pixels, right and bottom excluded.
struct PageBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PageBox&) const = default;
};

// The words of a visible page, as a screen reader is given them.
struct ScreenWords {
  // What each cell holds, in reading order: "leer", "Kreuz", "Kreis", or either of those
  // followed by ", in der Reihe".
  std::array<std::string, 9> cells;
  // Every text on the page, UTF-8, as drawn: texts in the order drawn, then the lines
  // printed at the text cursor from the top (a line wrapped at the last column is one).
  std::vector<std::string> texts;
  // Where each of `texts` lies on the page, cut to the page.
  std::vector<PageBox> places;
  bool operator==(const ScreenWords&) const = default;
};

ScreenWords WordsOf(const PageWords& words);

// The name a screen reader gives cell `cell` (0 to 8, reading order): "Mitte: Kreuz".
std::string CellName(const ScreenWords& words, int cell);
// The key that sets a cross into the cell: "Taste q".
std::string CellDescription(int cell);
// Where cell `cell` (0 to 8) shows its mark: the 90 x 90 pixels at the left of its slot,
// 10 below the slot's top.
PageBox CellBox(int cell);

// What a screen reader says unasked when the screen goes from `before` to `after`: the
// marks that came (the crosses, then the circles), then the texts that came, in that
// order, each one item. Marks that only brighten as a line completes are not news, the
// result message that comes with them is.
std::vector<std::string> NewsBetween(const ScreenWords& before, const ScreenWords& after);
