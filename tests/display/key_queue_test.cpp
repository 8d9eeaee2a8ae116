/*
 * Checks the key queue through its free functions. Keys pushed with PushKey or PushTypedText come
 * out of PollKey as strings, oldest first, and an empty string means none is waiting. WaitKey
 * consumes one key and returns it as a number. SleepUntilKey and WaitForKey only wait for an
 * arrival and leave the queue as it was. Other threads push keys while these waits run, so a wait
 * must wake on a push.
 */
#include "display/key_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/display_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class KeyQueueTest : public DisplayTest {};

TEST_F(KeyQueueTest, KeysComeAsStringsInOrder) {
  PushKey('q');
  PushKey(129);
  // A key past the character range reads as two bytes, 0xFF and then its own code, so this one is
  // "\xFFH"; CloseRequest likewise reads as "\xFFk".
  PushKey(NonCharacterKey + 'H');
  PushKey(CloseRequest);
  EXPECT_EQ(PollKey(), "q");
  EXPECT_EQ(PollKey(), "\x81");
  EXPECT_EQ(PollKey(), "\xFFH");
  EXPECT_EQ(PollKey(), "\xFFk");
  EXPECT_EQ(PollKey(), "");
}

TEST_F(KeyQueueTest, TypedTextAddsAKeyForEveryCharacter) {
  struct Case {
    const char* typed;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"q", {"q"}},
      {"\xC3\xBC", {"\x81"}},          // u with diaeresis
      {"\xC3\x9F", {"\xE1"}},          // sharp s
      {"\xE2\x82\xAC", {"\xFF\xFF"}},  // the euro sign: a key the game ignores
      {"a\xE2\x82\xAC"
       "b",
       {"a", "\xFF\xFF", "b"}},
      {"\r\x1B", {}},  // control characters come as keys, not text
      {"\xC3", {}},    // a truncated sequence
  };
  for (const Case& c : cases) {
    PushTypedText(c.typed);
    std::vector<std::string> keys;
    // The key strings are collected until PollKey returns the empty string, so any key left from
    // this case cannot leak into the next.
    for (std::string key = PollKey(); !key.empty(); key = PollKey()) keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << c.typed;
  }
}

TEST_F(KeyQueueTest, TheSixteenthArrivalPushesOutTheOldest) {
  // Sixteen keys, a to p, go in. Only fifteen are kept, so 'a' is dropped and b to p come out.
  for (int key = 1; key <= 16; ++key) PushKey('a' + key - 1);
  for (int key = 2; key <= 16; ++key) EXPECT_EQ(PollKey(), std::string(1, 'a' + key - 1));
  EXPECT_EQ(PollKey(), "");
}

TEST_F(KeyQueueTest, WaitKeyConsumesOneKeyIncludingTheCloseRequest) {
  PushKey(CloseRequest);
  PushKey('s');
  const auto start = Clock::now();
  EXPECT_EQ(WaitKey(), CloseRequest);
  // Even with a key already waiting, WaitKey returns no sooner than 20 ms.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_EQ(PollKey(), "s");
}

TEST_F(KeyQueueTest, WaitKeyWaitsForAKeyFromAnotherThread) {
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    PushKey('w');
  });
  EXPECT_EQ(WaitKey(), 'w');
  typist.join();
}

TEST_F(KeyQueueTest, SleepUntilKeyWaitsForAKeyAfterTheLastRead) {
  PushKey('a');
  PushKey('b');
  EXPECT_EQ(PollKey(), "a");  // the read clears the arrival flag; "b" still waits
  std::atomic<bool> pressed{false};
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    pressed = true;
    PushKey('c');
  });
  SleepUntilKey();
  EXPECT_TRUE(pressed);
  typist.join();
  EXPECT_EQ(PollKey(), "b");  // the queue is left as it was
  EXPECT_EQ(PollKey(), "c");
}

TEST_F(KeyQueueTest, WaitForKeyWakesOnArrivalAndTimesOut) {
  auto start = Clock::now();
  EXPECT_FALSE(WaitForKey(30));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PushKey('x');
  });
  // A wait that missed the key would run out its minute; half of it only bounds a hang.
  start = Clock::now();
  EXPECT_TRUE(WaitForKey(60000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  typist.join();
  EXPECT_EQ(PollKey(), "x");
}

TEST_F(KeyQueueTest, WaitsAskTheBackendForKeys) {
  int asked = 0;
  // The backend is asked each time a wait wants keys. Only the third request supplies 'e', so
  // WaitKey must ask three times before it returns.
  window_->on_key_wanted = [&] {
    if (++asked == 3) PushKey('e');
  };
  EXPECT_EQ(WaitKey(), 'e');
  EXPECT_EQ(asked, 3);
}

}  // namespace
