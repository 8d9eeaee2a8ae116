// Keys offered to a screen reader: its verdict counts when it comes in time, and a reader
// that hangs costs one key the patience and the keys after it nothing.
#include "display/reader_keys.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A reader that answers on a thread of its own, or not at all.
struct Reader {
  KeyVerdicts verdicts{200ms};
  int handed_over = 0;

  // Offers a key that the reader answers at once with `consumed`.
  bool OfferAnswered(bool consumed) {
    return verdicts.Offer([&](std::uint64_t serial) {
      ++handed_over;
      std::thread([this, serial, consumed] { verdicts.Answer(serial, consumed); }).join();
    });
  }
  // Offers a key that the reader does not answer; returns its serial.
  std::uint64_t OfferUnanswered(bool* taken) {
    std::uint64_t handed = 0;
    *taken = verdicts.Offer([&](std::uint64_t serial) {
      ++handed_over;
      handed = serial;
    });
    return handed;
  }
};

TEST(KeyVerdictsTest, TheReadersVerdictDecides) {
  Reader reader;
  EXPECT_TRUE(reader.OfferAnswered(true));
  EXPECT_FALSE(reader.OfferAnswered(false));
  EXPECT_TRUE(reader.OfferAnswered(true));
  EXPECT_EQ(reader.handed_over, 3);
}

TEST(KeyVerdictsTest, AReaderThatHangsIsNotWaitedForAgain) {
  Reader reader;
  bool taken = true;
  const std::uint64_t stuck = reader.OfferUnanswered(&taken);
  EXPECT_FALSE(taken) << "a key the reader did not answer goes to the game";
  EXPECT_EQ(reader.handed_over, 1);
  // While that key is unanswered, no key is handed over or waited for.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(reader.OfferAnswered(true));
  EXPECT_EQ(reader.handed_over, 1);
  // The late verdict frees the way, but does not count for any key.
  reader.verdicts.Answer(stuck + 1, true);  // no key of that serial: nothing
  EXPECT_FALSE(reader.OfferAnswered(true));
  reader.verdicts.Answer(stuck, true);
  EXPECT_FALSE(reader.OfferAnswered(false));
  EXPECT_TRUE(reader.OfferAnswered(true));
  EXPECT_EQ(reader.handed_over, 3);
}

TEST(KeyVerdictsTest, ClosingEndsAWaitAndEveryLaterOffer) {
  KeyVerdicts verdicts{std::chrono::hours(1)};
  std::promise<void> handed;
  auto offer = std::async(std::launch::async, [&] {
    return verdicts.Offer([&](std::uint64_t) { handed.set_value(); });
  });
  handed.get_future().wait();
  verdicts.Close();
  // An hour's patience: only the close can end the wait within the bound against a hang.
  ASSERT_EQ(offer.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(offer.get());
  int handed_over = 0;
  EXPECT_FALSE(verdicts.Offer([&](std::uint64_t serial) {
    ++handed_over;
    verdicts.Answer(serial, true);
  }));
  EXPECT_EQ(handed_over, 0);
}

}  // namespace
