// The screen's texts as readers are given them: characters, not bytes, and no ellipsis
// that a reader would speak as "dot dot dot".
#include "display/reader_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ReaderTextTest, EllipsesThatEndAWordAreLeftOut) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"Zwickelspiel...", "Zwickelspiel"},
      {"Drücken Sie \"O\" um zu beenden...", "Drücken Sie \"O\" um zu beenden"},
      {"Der Spieler hat gewonnen...\nSpieler: 1", "Der Spieler hat gewonnen...\nSpieler: 1"},
      {"eins... zwei....", "eins zwei"},
      {"a.b..c", "a.b..c"},        // fewer than three dots are no ellipsis
      {"...", "..."},              // an ellipsis alone is what is shown
      {"warte ...", "warte ..."},  // one that follows no word is left
      {"1...5", "1...5"},          // one inside a word is left
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutEllipses(c.text), c.words) << c.text;
}

TEST(ReaderTextTest, OffsetsCountCharacters) {
  const std::string text = "Drücken Sie";  // ü is two bytes
  EXPECT_EQ(CharacterCount(text), 11);
  EXPECT_EQ(Characters(text, 0, 3), "Drü");
  EXPECT_EQ(Characters(text, 2, 3), "ü");
  EXPECT_EQ(Characters(text, 8, -1), "Sie");
  EXPECT_EQ(Characters(text, 8, 999), "Sie");
  EXPECT_EQ(Characters(text, -5, 2), "Dr");
  EXPECT_EQ(Characters(text, 5, 2), "");
  EXPECT_EQ(Characters(text, 50, 60), "");
}

TEST(ReaderTextTest, UnitsAroundAnOffset) {
  const std::string text = "Spieler: 0 Computer: 1";
  const struct {
    int offset;
    TextUnit unit;
    CharacterRange range;
  } cases[] = {
      {0, TextUnit::Character, {0, 1}},  {21, TextUnit::Character, {21, 22}},
      {3, TextUnit::Word, {0, 9}},     // "Spieler: " with its space
      {8, TextUnit::Word, {0, 9}},     // the space belongs to the word before it
      {9, TextUnit::Word, {9, 11}},    // "0 "
      {14, TextUnit::Word, {11, 21}},  // "Computer: "
      {21, TextUnit::Word, {21, 22}},  // the last word, to the end
      {14, TextUnit::Line, {0, 22}},     {22, TextUnit::Line, {0, 0}},  // past the end
      {-1, TextUnit::Character, {0, 0}}, {1000, TextUnit::Word, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnitAt(text, c.offset, c.unit), c.range)
        << c.offset << " " << static_cast<int>(c.unit);
  }
  // The statistics pad their labels: every space of the run belongs to the label.
  EXPECT_EQ(UnitAt("Spieler:       0", 12, TextUnit::Word), (CharacterRange{0, 15}));
  EXPECT_EQ(UnitAt("", 0, TextUnit::Line), CharacterRange{});
  EXPECT_EQ(UnitAt("ü ü", 2, TextUnit::Word), (CharacterRange{2, 3}));
}

}  // namespace
