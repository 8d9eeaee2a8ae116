// The screen's texts as screen readers are given them: offsets count characters, not
// bytes, as AT-SPI and MSAA count them.
#pragma once

#include <string>
#include <string_view>

// `text` (UTF-8) without the ellipses that end its words: "Zwickelspiel..." is
// "Zwickelspiel". Orca, at its default punctuation level, speaks every such ellipsis as
// "dot dot dot" (its own rule, before the synthesiser's); the dots are no words, and the
// words stay as shown.
std::string WithoutEllipses(std::string_view text);

// The number of characters in `text` (UTF-8).
int CharacterCount(std::string_view text);

// The characters from `start` to `end` (excluded) of `text`, with `end` -1 for the end of
// the text; a range outside the text is cut to it, and one that is empty gives "".
std::string Characters(std::string_view text, int start, int end);

enum class TextUnit { Character, Word, Line };

// The characters [start, end) of the unit around `offset` of a one-line text: the character
// there; the word there from its first character to the next word's (a space belongs to the
// word before it); or the whole line. An offset outside the text gives {0, 0}.
struct CharacterRange {
  int start = 0, end = 0;
  bool operator==(const CharacterRange&) const = default;
};
CharacterRange UnitAt(std::string_view text, int offset, TextUnit unit);
