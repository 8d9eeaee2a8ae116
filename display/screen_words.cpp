/*
 * Records what a page shows as it is drawn and turns it into words for a screen reader. It covers
 * texts placed in pixels, mark bitmaps on a three-by-three board of 100-pixel slots, and a grid of
 * printed characters. The Note functions fill PageWords, and an opaque image erases whatever it
 * wholly covers. WordsOf turns the record into ScreenWords (cell words, UTF-8 texts and their
 * boxes), and NewsBetween compares two of those.
 */
#include "display/screen_words.h"

#include <algorithm>

#include "display/cp437.h"

namespace {

// The cells in reading order: what a screen reader calls each, and the key that sets a
// cross into it.
struct CellWords {
  const char* place;
  char key;
};
// Indexed row by row, cell = row * 3 + column, the same numbering NoteImage and CellBox use.
constexpr std::array<CellWords, 9> kCells{{
    {"oben links", 'q'},
    {"oben Mitte", 'w'},
    {"oben rechts", 'e'},
    {"Mitte links", 'a'},
    {"Mitte", 's'},
    {"Mitte rechts", 'd'},
    {"unten links", 'y'},
    {"unten Mitte", 'x'},
    {"unten rechts", 'c'},
}};

// The bitmaps that show a mark, by the file they were loaded from, and what they show.
struct MarkImage {
  std::string_view source;
  std::string_view words;
};
// Sources are compared byte for byte, so a name in other letter case is no mark.
constexpr std::array<MarkImage, 4> kMarkImages{{
    {"Kreuz.BMP", "Kreuz"},
    {"Kreis.BMP", "Kreis"},
    {"KreuzHell.BMP", "Kreuz, in der Reihe"},
    {"KreisHell.BMP", "Kreis, in der Reihe"},
}};
constexpr std::string_view kEmpty = "leer";
constexpr int kSlot = 100;    // each cell of the board has a 100 x 100 slot
constexpr int kMarkTop = 10;  // a mark sits this far below its slot's top
constexpr int kMarkSide = 90;
constexpr int kGlyph = 8;
constexpr int kGridColumns = PageWidth / kGlyph;

template <typename Item>
bool Inside(const Item& item, int left, int top, int right, int bottom) {
  // Only an item lying wholly within the rectangle counts; a partly covered one is kept.
  return item.left >= left && item.top >= top && item.right <= right && item.bottom <= bottom;
}

// The mark without what a completed line adds: "Kreuz" for "Kreuz, in der Reihe".
std::string_view Kind(std::string_view cell) {
  // Without a comma, find gives npos and the whole text is kept.
  return cell.substr(0, cell.find(','));
}

}  // namespace

void ClearWords(PageWords& words) {
  words.texts.clear();
  words.marks.clear();
  // Rows are emptied, not removed, so the number of rows stays.
  for (std::string& row : words.printed) row.clear();
}

void NoteText(PageWords& words, int left, int top, std::string_view text) {
  // Working in long long keeps a long text from overflowing int; the stored right edge is held to
  // 1 << 30.
  const long long right = left + static_cast<long long>(kGlyph) * text.size();
  // Empty texts and those wholly off the page are dropped; a partly visible text is kept whole.
  if (text.empty() || right <= 0 || left >= PageWidth || top + kGlyph <= 0 || top >= PageHeight)
    return;
  words.texts.push_back({left, top, static_cast<int>(std::min<long long>(right, 1 << 30)),
                         top + kGlyph, std::string(text)});
}

void NoteImage(PageWords& words, int left, int top, int width, int height, bool opaque,
               std::string_view source) {
  const int right = left + width;
  const int bottom = top + height;
  if (opaque) {
    // Clipping to the page first lets items at the page's edges count as covered.
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, PageWidth), b = std::min(bottom, PageHeight);
    std::erase_if(words.texts, [&](const auto& text) { return Inside(text, l, t, r, b); });
    std::erase_if(words.marks, [&](const auto& mark) { return Inside(mark, l, t, r, b); });
    for (int row = 0; row < static_cast<int>(words.printed.size()); ++row) {
      std::string& line = words.printed[row];
      for (int column = 0; column < static_cast<int>(line.size()); ++column) {
        const PageWords::Text cell{
            column * kGlyph, row * kGlyph, (column + 1) * kGlyph, (row + 1) * kGlyph, {}};
        // A covered character becomes 0 rather than being erased, so the columns after it keep
        // their positions.
        if (Inside(cell, l, t, r, b)) line[column] = 0;
      }
    }
  }
  const auto image = std::find_if(kMarkImages.begin(), kMarkImages.end(),
                                  [&](const MarkImage& m) { return m.source == source; });
  // The mark's cell comes from its centre: an image at (110, 120) of 90 x 90 has its centre at
  // (155, 165), giving cell 1 * 3 + 1 = 4, "Mitte".
  const long long middle_x = left + width / 2;
  const long long middle_y = top + height / 2;
  if (image == kMarkImages.end() || middle_x < 0 || middle_y < 0 || middle_x >= 3 * kSlot ||
      middle_y >= 3 * kSlot)
    return;
  const int cell = static_cast<int>(middle_y / kSlot * 3 + middle_x / kSlot);
  // Each cell holds one mark, and the latest drawn replaces any before it.
  std::erase_if(words.marks, [&](const auto& mark) { return mark.cell == cell; });
  words.marks.push_back({left, top, right, bottom, cell, image->words});
}

void NotePrinted(PageWords& words, int column, int row, char character) {
  if (row < 0 || row >= static_cast<int>(words.printed.size()) || column < 0) return;
  std::string& line = words.printed[row];
  // The gap up to the column is padded with 0, which reads as unprinted.
  if (line.size() <= static_cast<std::size_t>(column)) line.resize(column + 1, '\0');
  line[column] = character;
}

void ScrollPrinted(PageWords& words) {
  // Rotating moves the top row to the bottom, where it is emptied: the grid scrolls up one row.
  std::rotate(words.printed.begin(), words.printed.begin() + 1, words.printed.end());
  words.printed.back().clear();
}

ScreenWords WordsOf(const PageWords& words) {
  ScreenWords screen;
  screen.cells.fill(std::string(kEmpty));
  // A cell without a mark reads "leer".
  for (const PageWords::Mark& mark : words.marks) screen.cells[mark.cell] = mark.words;
  const auto add = [&screen](const std::string& text, PageBox box) {
    screen.texts.push_back(Cp437ToUtf8(text));
    screen.places.push_back({std::max(box.left, 0), std::max(box.top, 0),
                             std::min(box.right, PageWidth), std::min(box.bottom, PageHeight)});
  };
  for (const PageWords::Text& text : words.texts)
    add(text.text, {text.left, text.top, text.right, text.bottom});
  // A row printed to its last column goes on in the next one: one line of text, wrapped.
  std::string line;
  PageBox box;
  for (int row = 0; row < static_cast<int>(words.printed.size()); ++row) {
    const std::string& printed = words.printed[row];
    const std::size_t first = printed.find_first_not_of('\0');
    if (line.empty() && first != std::string::npos) {
      // The line's box starts at the first printed column of its first row.
      box = {static_cast<int>(first) * kGlyph, row * kGlyph, 0, 0};
    }
    std::copy_if(printed.begin(), printed.end(), std::back_inserter(line),
                 [](char c) { return c; });
    box.right = std::max(box.right, static_cast<int>(printed.size()) * kGlyph);
    box.bottom = (row + 1) * kGlyph;
    // A row only continues into the next when it is full width with no unprinted cell.
    const bool wrapped = static_cast<int>(printed.size()) == kGridColumns &&
                         std::find(printed.begin(), printed.end(), '\0') == printed.end();
    if (wrapped) continue;
    // Trailing spaces are trimmed; a line of spaces alone becomes empty, because find_last_not_of
    // gives npos and npos + 1 is 0.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) add(line, box);
    line.clear();
    box = {};
  }
  // The last row was full and wrapped, so its line is still pending.
  if (!line.empty()) add(line, box);
  return screen;
}

std::string CellName(const ScreenWords& words, int cell) {
  // `cell` must lie from 0 to 8; it indexes both arrays unchecked.
  return std::string(kCells[cell].place) + ": " + words.cells[cell];
}

std::string CellDescription(int cell) {
  return std::string("Taste ") + kCells[cell].key;
}

PageBox CellBox(int cell) {
  // Cell 5 is column 2, row 1: its box runs from (200, 110) to (290, 200).
  const int left = cell % 3 * kSlot, top = cell / 3 * kSlot + kMarkTop;
  return {left, top, left + kMarkSide, top + kMarkSide};
}

std::vector<std::string> NewsBetween(const ScreenWords& before, const ScreenWords& after) {
  std::vector<std::string> news;
  for (const std::string_view kind : {"Kreuz", "Kreis"}) {
    for (int cell = 0; cell < 9; ++cell) {
      // Crosses are listed before circles. Only a change of kind is news, so a cross turning into
      // "Kreuz, in der Reihe" adds nothing.
      if (Kind(after.cells[cell]) == kind && Kind(before.cells[cell]) != kind)
        news.push_back(CellName(after, cell));
    }
  }
  // A text is news unless the screen before showed it too; a text shown twice counts twice.
  std::vector<std::string> shown = before.texts;
  for (const std::string& text : after.texts) {
    // Each match uses up one earlier copy: with "A" once before and twice after, one "A" is news.
    const auto same = std::find(shown.begin(), shown.end(), text);
    if (same != shown.end()) {
      shown.erase(same);
    } else {
      news.push_back(text);
    }
  }
  return news;
}
