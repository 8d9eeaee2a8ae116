// The words kept beside the pages: what a screen reader is given is what the pixels show.
#include "display/screen_words.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "display/bitmap_loader.h"
#include "display/images.h"
#include "records/error_report.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/display_fixture.h"
#include "tests/support/fresh_folder.h"

namespace {

// A 90 x 90 mark, or the 300 x 300 background, loaded from a file of the given name.
ImageHandle Loaded(const std::string& file_name, int side) {
  // Every file gets the same pixels, so among the cases below only a file's name sets one bitmap
  // apart from another, such as "Anders.BMP" from "Kreuz.BMP".
  BmpContent content{side, side, 24, {}, std::vector<std::uint32_t>(side * side, 0x00FF0000)};
  const std::vector<std::uint8_t> bytes = MakeBmp(content);
  // The stream is a temporary, so it is closed and its bytes written at the end of this statement,
  // before LoadBitmap reads the file.
  std::ofstream(file_name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const ImageHandle image = CreateImage(side, side);
  // A failed load is only reported here: the image is returned all the same, and the case then
  // finds no mark where one was expected.
  EXPECT_EQ(LoadBitmap(file_name, image), 0);
  return image;
}

class ScreenWordsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // Set after the base SetUp, so CopyPage hands this fixture's window the words;
    // NoWordsAreHandedToAWindowThatWantsNone turns it off again.
    window_->wants_words = true;
  }
  FreshFolder folder_{"zw_words"};
};

constexpr const char* kEmpty9[9] = {"leer", "leer", "leer", "leer", "leer",
                                    "leer", "leer", "leer", "leer"};

struct Drawing {
  const char* what;
  std::function<void()> draw;
  std::array<const char*, 9> cells;
  std::vector<std::string> texts;
};

TEST_F(ScreenWordsTest, WhatIsDrawnIsWhatIsSaid) {
  const auto e = [] {
    std::array<const char*, 9> cells;
    std::copy(std::begin(kEmpty9), std::end(kEmpty9), cells.begin());
    return cells;
  }();
  // The empty board with one cell's word replaced, e.g. with(4, "Kreuz, in der Reihe") for the
  // middle cell.
  const auto with = [&](int cell, const char* mark) {
    auto cells = e;
    cells[cell] = mark;
    return cells;
  };
  const Drawing drawings[] = {
      {"a text of code page 437, as UTF-8",
       [] {
         // The literal is split because "\x81cken" would read the 'c' as a further hex digit of
         // the escape.
         DrawText(0, 0,
                  "Dr\x81"
                  "cken");
       },
       e,
       {"Dr\u00fccken"}},
      {"a text wholly beside the page says nothing, one partly on it all of itself",
       [] {
         // Letters are 8 x 8 pixels: at x 300 the text begins right of the 300-pixel page, at y -8
         // it ends on the page's top edge; only "halb", 16 pixels left and inside from y 292, lies
         // partly on it.
         DrawText(300, 0, "fort");
         DrawText(0, -8, "oben");
         DrawText(-16, 292, "halb");
       },
       e,
       {"halb"}},
      {"an opaque image hides the texts it covers whole, not one it covers in part",
       [] {
         DrawText(0, 0, "weg");
         DrawText(80, 100, "bleibt");
         // The 90-pixel image at (0, 0) covers "weg", which spans 0..24 by 0..8; its middle (45,
         // 45) lies in cell 0's box 0..90 by 10..100.
         PutImage(0, 0, Loaded("Kreuz.BMP", 90), PsetMode);
       },
       with(0, "Kreuz"),
       {"bleibt"}},
      {"a blended image hides nothing",
       [] {
         DrawText(0, 20, "bleibt");
         PutImage(0, 10, Loaded("Kreis.BMP", 90), AlphaMode, 150);
       },
       with(0, "Kreis"),
       {"bleibt"}},
      {"marks by their bitmap, in the cell of their middle; a later one replaces",
       [] {
         // Middle (145, 155) lies in cell 4's box 100..190 by 110..200; the second image's word
         // replaces the first's in that cell.
         PutImage(100, 110, Loaded("Kreuz.BMP", 90), AlphaMode, 150);
         PutImage(100, 110, Loaded("KreuzHell.BMP", 90), AlphaMode, 200);
       },
       with(4, "Kreuz, in der Reihe"),
       {}},
      {"the last cell, and a mark whose middle is off the board is none",
       [] {
         PutImage(200, 210, Loaded("KreisHell.BMP", 90), AlphaMode, 200);
         // Its middle (305, 305) lies beyond the 300-pixel page, so cell 8 keeps the word of the
         // image before it.
         PutImage(260, 260, Loaded("Kreis.BMP", 90), AlphaMode, 150);
       },
       with(8, "Kreis, in der Reihe"),
       {}},
      {"an image nothing was loaded into, and one of another bitmap, are no mark",
       [] {
         PutImage(0, 10, CreateImage(90, 90), AlphaMode, 150);
         PutImage(100, 10, Loaded("Anders.BMP", 90), AlphaMode, 150);
       },
       e,
       {}},
      {"the background hides every mark and text beneath it",
       [] {
         DrawText(0, 0, "weg");
         PutImage(0, 10, Loaded("Kreuz.BMP", 90), AlphaMode, 150);
         // The 300 x 300 background covers the whole page; "neu" is drawn after it and stays.
         PutImage(0, 0, Loaded("BG.BMP", 300), PsetMode);
         DrawText(0, 100, "neu");
       },
       e,
       {"neu"}},
      {"clearing the page clears its words",
       [] {
         DrawText(0, 0, "weg");
         PutImage(0, 10, Loaded("Kreuz.BMP", 90), AlphaMode, 150);
         ClearScreen(1);
       },
       e,
       {}},
      {"the error report, printed at the text cursor, a wrapped line as one",
       [] { ReportError(3); },
       e,
       {"Fehler Nr.:  3",
        std::string("Bitte senden Sie die Fehlernummer an \"") + ContactAddress + "\", danke..."}},
      {"printed lines that scroll off the grid are gone",
       [] {
         for (int line = 0; line < 40; ++line) PrintText(std::to_string(line), true);
       },
       e,
       [] {
         std::vector<std::string> lines;
         for (int line = 4; line < 40; ++line) lines.push_back(std::to_string(line));
         return lines;
       }()},
  };
  for (const Drawing& drawing : drawings) {
    SCOPED_TRACE(drawing.what);
    // Each case starts from a cleared screen and is read only after CopyPage, so no words carry
    // over from the case before.
    ClearScreen();
    drawing.draw();
    CopyPage();
    const ScreenWords words = VisibleWords();
    for (int cell = 0; cell < 9; ++cell) EXPECT_EQ(words.cells[cell], drawing.cells[cell]) << cell;
    EXPECT_EQ(words.texts, drawing.texts);
  }
}

TEST_F(ScreenWordsTest, WordsBecomeVisibleWithTheirPage) {
  SelectPages(1, 0);
  // Emptied so that only what this test's CopyPage hands over is counted.
  window_->words_shown.clear();
  DrawText(0, 0, "Hallo");
  EXPECT_TRUE(VisibleWords().texts.empty()) << "drawn on the work page only";
  EXPECT_TRUE(window_->words_shown.empty());
  CopyPage();
  EXPECT_EQ(VisibleWords().texts, std::vector<std::string>{"Hallo"});
  ASSERT_EQ(window_->words_shown.size(), 1u);
  EXPECT_EQ(window_->words_shown[0], VisibleWords());
}

// A reader reviews the screen by where each text lies: the pixels its letters cover, cut
// to the page.
TEST_F(ScreenWordsTest, EveryTextHasItsPlace) {
  // 16 letters of 8 pixels give the box 85..213 by 100..108.
  DrawText(85, 100, "Spieler:       0");
  DrawText(0, 0, std::string(40, 'x'));  // runs off the page's right edge
  // x -16..8 is cut to 0..8; only the last letter lies on the page.
  DrawText(-16, 292, "abc");             // its first two letters and half its height lie off
  PrintText("Fehler", false);
  // An empty line adds no text, so the five texts are the three drawn and the two printed.
  PrintText("", true);
  // The box 0..296 by 8..24 spans two rows: a row holds 296 / 8 = 37 letters, and the last 3 wrap.
  PrintText(std::string(40, 'y'), false);  // wraps into the next row: one line
  CopyPage();
  const ScreenWords words = VisibleWords();
  ASSERT_EQ(words.texts.size(), 5u);
  ASSERT_EQ(words.places.size(), 5u);
  EXPECT_EQ(words.places[0], (PageBox{85, 100, 85 + 16 * 8, 108}));
  EXPECT_EQ(words.places[1], (PageBox{0, 0, 300, 8}));
  EXPECT_EQ(words.places[2], (PageBox{0, 292, 8, 300}));
  EXPECT_EQ(words.texts[3], "Fehler");
  EXPECT_EQ(words.places[3], (PageBox{0, 0, 48, 8}));
  EXPECT_EQ(words.texts[4], std::string(40, 'y'));
  EXPECT_EQ(words.places[4], (PageBox{0, 8, 296, 24}));
  // Cells are 90 pixels square with 10-pixel gaps, and their rows begin 10 pixels below the top.
  EXPECT_EQ(CellBox(0), (PageBox{0, 10, 90, 100}));
  EXPECT_EQ(CellBox(4), (PageBox{100, 110, 190, 200}));
  EXPECT_EQ(CellBox(8), (PageBox{200, 210, 290, 300}));
}

TEST_F(ScreenWordsTest, NoWordsAreHandedToAWindowThatWantsNone) {
  window_->wants_words = false;
  DrawText(0, 0, "Hallo");
  CopyPage();
  EXPECT_TRUE(window_->words_shown.empty());
}

ScreenWords Screen(const std::string& marks, std::vector<std::string> texts) {
  ScreenWords words;
  constexpr const char* kByDigit[] = {"leer", "Kreuz", "Kreis", "Kreuz, in der Reihe",
                                      "Kreis, in der Reihe"};
  // Each of the first nine characters must be a digit from 0 to 4 that picks a word from kByDigit.
  for (int cell = 0; cell < 9; ++cell) words.cells[cell] = kByDigit[marks[cell] - '0'];
  words.texts = std::move(texts);
  return words;
}

TEST(NewsBetweenTest, SaysWhatCameInTheOrderAPlayerWantsIt) {
  const struct {
    const char* what;
    ScreenWords before, after;
    std::vector<std::string> news;
  } cases[] = {
      {"nothing changed", Screen("120000000", {"a"}), Screen("120000000", {"a"}), {}},
      {"the cross before the circle, whatever their cells",
       Screen("000000000", {}),
       Screen("200010000", {}),
       {"Mitte: Kreuz", "oben links: Kreis"}},
      {"marks that brighten are no news, a mark that comes bright is",
       Screen("120112002", {}),
       Screen("324314304", {"Der Spieler hat gewonnen..."}),
       {"unten links: Kreuz, in der Reihe", "oben rechts: Kreis, in der Reihe",
        "Der Spieler hat gewonnen..."}},
      {"a text that stays is no news, a changed one is",
       Screen("000000000", {"Spieler: 0", "x"}),
       Screen("000000000", {"x", "Spieler: 1"}),
       {"Spieler: 1"}},
      {"a text shown twice where once was counts once more",
       Screen("000000000", {"0"}),
       Screen("000000000", {"0", "0"}),
       {"0"}},
      {"marks that go are no news", Screen("120000000", {}), Screen("000000000", {}), {}},
  };
  // In the third case, cells 0, 3, 5 and 8 only brighten (1 to 3, 2 to 4) and give no news; cell 6
  // (0 to 3) and cell 2 (0 to 4) do, the cross first, and then the new text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NewsBetween(c.before, c.after), c.news);
  }
}

TEST(NewsBetweenTest, CellsAreNamedByPlaceAndKey) {
  const ScreenWords words = Screen("000030000", {});
  EXPECT_EQ(CellName(words, 0), "oben links: leer");
  EXPECT_EQ(CellName(words, 4), "Mitte: Kreuz, in der Reihe");
  EXPECT_EQ(CellName(words, 8), "unten rechts: leer");
  EXPECT_EQ(CellDescription(0), "Taste q");
  EXPECT_EQ(CellDescription(6), "Taste y");
  EXPECT_EQ(CellDescription(8), "Taste c");
}

}  // namespace
