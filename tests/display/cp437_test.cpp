#include "display/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437Test, Utf8DecodesToCharactersSkippingMalformedBytes) {
  struct Case {
    const char* text;
    std::u32string characters;
  };
  const Case cases[] = {
      {"q", U"q"},
      {"Gr\xC3\xBC\xC3\x9F", U"Gr\u00FC\u00DF"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x8E\xB2", U"\U0001F3B2"},
      {"\xC3", U""},        // a truncated sequence
      {"\x80z", U"z"},      // a stray continuation byte
      {"\xE2\x82z", U"z"},  // a sequence broken off by a new character
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.characters) << c.text;
}

TEST(Cp437Test, EveryCharacterOfTheCodePageMapsToItsByte) {
  for (int code = 0x20; code < 256; ++code) {
    if (code == 0x7F) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code)
        << "byte " << code;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in the code page
}

}  // namespace
