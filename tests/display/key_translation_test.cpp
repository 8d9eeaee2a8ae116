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

// A raw press and what its key types, a press named, the text it typed, or the end of the
// events for now.
struct RawPress {
  Types types = Types::Nothing;
};
struct Taken {  // a press named whose raw press the input method took
  Keystroke press;
};
struct EndOfEvents {};
using Event = std::variant<RawPress, Keystroke, Taken, std::string, EndOfEvents>;

std::vector<std::string> KeysAfter(const std::vector<Event>& events) {
  KeyEvents key_events;
  for (const Event& event : events) {
    if (const auto* raw = std::get_if<RawPress>(&event)) key_events.RawPress(raw->types);
    if (const auto* press = std::get_if<Keystroke>(&event)) key_events.Press(*press);
    if (const auto* taken = std::get_if<Taken>(&event)) key_events.TakenPress(taken->press);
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
  const RawPress typing{Types::Character}, dead{Types::WithNextKey};
  const std::string e_acute = "\xC3\xA9";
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
      // What an input method does: it takes a key, so that nothing names it, and its
      // text comes later on its own; or, for a dead key, with the key after it (´ then e:
      // é). Without one the dead key is named as a key of its own, and its text comes
      // with the next key's.
      {"a letter an input method took", {typing, EndOfEvents{}, e_acute, EndOfEvents{}}, {"\x82"}},
      {"a dead key and the letter after it",
       {dead, Keystroke{PressedKey::Other}, EndOfEvents{}, typing, letter, e_acute, EndOfEvents{}},
       {"\x82"}},
      {"the same, both taken by an input method",
       {dead, EndOfEvents{}, typing, EndOfEvents{}, e_acute, EndOfEvents{}},
       {"\x82"}},
      {"the same through X's input method, which takes both presses",
       {Taken{Keystroke{PressedKey::Other}}, EndOfEvents{}, Taken{letter}, typing, e_acute,
        EndOfEvents{}},
       {"\x82"}},
      {"a grey key the input method let through", {Taken{up}, EndOfEvents{}}, {"\xFFH"}},
      {"a dead key, then a grey key",
       {dead, EndOfEvents{}, RawPress{}, up, EndOfEvents{}},
       {"\xFFH"}},
      {"a key SDL cannot name that types nothing, among them",
       {typing, EndOfEvents{}, RawPress{}, EndOfEvents{}, e_acute, EndOfEvents{}},
       {other, "\x82"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysAfter(c.events), c.keys) << c.what;
  }
}

}  // namespace
