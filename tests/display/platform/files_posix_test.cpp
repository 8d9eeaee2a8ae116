// Bitmaps and the log that are FIFOs: opening them never waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "display/bitmap_loader.h"
#include "display/display_errors.h"
#include "display/images.h"
#include "records/game_log.h"
#include "tests/support/board_text.h"
#include "tests/support/display_fixture.h"
#include "tests/support/fresh_folder.h"

namespace {

class FifoTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    folder_ = std::make_unique<FreshFolder>("zw_fifo");
    ResetGameState();
  }
  void TearDown() override {
    CloseLog();
    folder_.reset();
    DisplayTest::TearDown();
  }
  std::unique_ptr<FreshFolder> folder_;
};

// A FIFO without a writer: opening it must not wait for one.
TEST_F(FifoTest, ABitmapThatIsAFifoIsNoFile) {
  ASSERT_EQ(mkfifo("fifo.BMP", 0600), 0);
  const ImageHandle image = CreateImage(2, 2);
  EXPECT_EQ(LoadBitmap("fifo.BMP", image), FileNotFound);
  FreeImage(image);
}

TEST_F(FifoTest, ALogThatIsAFifoIsOpenedWithoutWaitingForAReader) {
  ASSERT_EQ(mkfifo(LogFileName, 0600), 0);
  EXPECT_EQ(OpenLog(), 2) << "no reader: it cannot be opened";

  // With a reader, records flow to it.
  const int reader = ::open(LogFileName, O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(OpenLog(), 0);
  LogText("--- START ---");
  FlushLog();
  char got[32] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 17);
  EXPECT_STREQ(got, "\"--- START ---\"\r\n");
  ::close(reader);
}

}  // namespace
