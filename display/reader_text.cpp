/*
 * UTF-8 helpers that count a character at each byte that is not a continuation byte. Characters
 * and UnitAt convert character offsets to byte offsets through CharacterCount and ByteOf, while
 * WithoutEllipses works on bytes alone.
 */
#include "display/reader_text.h"

#include <algorithm>

namespace {

bool Continuation(char byte) {
  // Continuation bytes have the top bits 10.
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The byte at which character `index` begins; the text's size past its end.
std::size_t ByteOf(std::string_view text, int index) {
  std::size_t byte = 0;
  // Each step passes one lead byte and its continuations: in "äb", where "ä" takes two bytes,
  // character 1 begins at byte 2.
  for (int i = 0; i < index && byte < text.size(); ++i) {
    ++byte;
    while (byte < text.size() && Continuation(text[byte])) ++byte;
  }
  return byte;
}

}  // namespace

std::string WithoutEllipses(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t dots_end = text.find_first_not_of('.', i);
    // The run counts the dots from `i`; it is 0 when `text[i]` is not a dot.
    const std::size_t run = (dots_end == std::string_view::npos ? text.size() : dots_end) - i;
    if (text[i] == '.' && run >= 3) {
      // "spiel..." at the end or before a space loses its dots; " ..." after a space and "a...b"
      // before a letter keep them.
      const bool ends_word = i + run == text.size() || text[i + run] == ' ';
      const bool after_word = i > 0 && text[i - 1] != ' ';
      if (!(ends_word && after_word)) out.append(text.substr(i, run));
      i += run;
      continue;
    }
    out += text[i++];
  }
  return out;
}

int CharacterCount(std::string_view text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char byte) { return !Continuation(byte); }));
}

std::string Characters(std::string_view text, int start, int end) {
  const int count = CharacterCount(text);
  if (end < 0 || end > count) end = count;
  start = std::max(start, 0);
  if (start >= end) return {};
  const std::size_t from = ByteOf(text, start);
  return std::string(text.substr(from, ByteOf(text, end) - from));
}

CharacterRange UnitAt(std::string_view text, int offset, TextUnit unit) {
  const int count = CharacterCount(text);
  // An empty text has no offset inside it, so every unit gives {0, 0}.
  if (offset < 0 || offset >= count) return {};
  switch (unit) {
    case TextUnit::Character:
      return {offset, offset + 1};
    case TextUnit::Line:
      return {0, count};
    case TextUnit::Word:
      break;
  }
  const auto space = [&](int at) { return Characters(text, at, at + 1) == " "; };
  int start = offset;
  while (start > 0 && space(start)) --start;  // a space belongs to the word before it
  while (start > 0 && !space(start - 1)) --start;
  int end = offset;
  while (end < count && !space(end)) ++end;
  while (end < count && space(end)) ++end;
  return {start, end};
}
