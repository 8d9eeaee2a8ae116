// Code page 437, the character set of the game's texts and of the font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character byte `code` stands for.
char32_t Cp437ToUnicode(std::uint8_t code);

// The byte of code page 437 for `character`, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t character);

// The characters of UTF-8 text; stray and truncated bytes are skipped.
std::u32string DecodeUtf8(std::string_view text);

// Appends the character `c` to `text` in UTF-8.
void AppendUtf8(std::string& text, char32_t c);

// Text of code page 437 as UTF-8; byte 0 stays U+0000.
std::string Cp437ToUtf8(std::string_view text);
