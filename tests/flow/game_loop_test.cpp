// ShowPage on the headless window: the copy follows the display's retrace.
#include "flow/game_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/display_fixture.h"

namespace {

class ShowPageTest : public DisplayTest {};

TEST_F(ShowPageTest, CopiesThePageRightAfterTheRetrace) {
  std::vector<std::string> events;
  window_->on_retrace = [&] { events.push_back("retrace"); };
  window_->on_frame = [&](const Frame&) { events.push_back("frame"); };
  SelectPages(1, 0);
  ShowPage();
  ShowPage();
  EXPECT_EQ(events, (std::vector<std::string>{"retrace", "frame", "retrace", "frame"}));
}

}  // namespace
