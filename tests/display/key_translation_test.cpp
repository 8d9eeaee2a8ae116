// A window's key events in their order, as the key queue receives them.
#include "display/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "display/key_queue.h"
#include "tests/support/display_fixture.h"

namespace {

using KeyEventsTest = DisplayTest;

// A raw press, a press named, the text it typed, or the end of the events for now.
struct RawPress {};
struct EndOfEvents {};
using Event = std::variant<RawPress, Keystroke, std::string, EndOfEvents>;

std::vector<std::string> KeysAfter(const std::vector<Event>& events) {
  KeyEvents key_events;
  for (const Event& event : events) {
    if (std::holds_alternative<RawPress>(event)) key_events.RawPress();
    if (const auto* press = std::get_if<Keystroke>(&event)) key_events.Press(*press);
    if (const auto* text = std::get_if<std::string>(&event)) key_events.Text(*text);
    if (std::holds_alternative<EndOfEvents>(event)) key_events.End();
  }
  std::vector<std::string> keys;
  for (std::string key = PollKey(); !key.empty(); key = PollKey()) keys.push_back(key);
  return keys;
}

TEST_F(KeyEventsTest, APressWithoutTextIsAKeyAndAPressWithTextIsOne) {
  const Keystroke unnamed{PressedKey::Unnamed};
  const Keystroke letter{PressedKey::Letter, 'e'};
  const Keystroke up{PressedKey::Up};
  const Keystroke shift{PressedKey::Modifier};
  const std::string other = KeyString(OtherKey);
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"a key SDL cannot name", {RawPress{}, EndOfEvents{}}, {other}},
      {"the same typing a character",
       {RawPress{}, std::string("\xC3\xBC"), EndOfEvents{}},
       {"\x81"}},
      {"two of them at once", {RawPress{}, RawPress{}, EndOfEvents{}}, {other, other}},
      {"one before a grey key", {RawPress{}, RawPress{}, up, EndOfEvents{}}, {other, "\xFFH"}},
      {"a grey key", {RawPress{}, up, EndOfEvents{}}, {"\xFFH"}},
      {"a letter and its text", {RawPress{}, letter, std::string("e"), EndOfEvents{}}, {"e"}},
      {"a modifier alone", {RawPress{}, shift, EndOfEvents{}}, {}},
      {"a key the platform names unnamed", {unnamed, EndOfEvents{}}, {other}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysAfter(c.events), c.keys) << c.what;
  }
}

}  // namespace
