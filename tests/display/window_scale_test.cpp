// The window's scale: the desktop's dots per inch, as its settings write them, and the room
// on the screen; and the picture shown in blocks.
#include "display/window_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(WindowScaleTest, DpiIsReadOnlyFromATextThatIsAPositiveNumber) {
  struct Case {
    std::string text;
    std::optional<double> dpi;
  };
  const Case cases[] = {
      {"192", 192},
      {"96", 96},
      {"144.5", 144.5},
      {" 192\n", 192},
      {"\t288 ", 288},
      {"10000", 10000},
      {"", {}},
      {"  ", {}},
      {"0", {}},
      {"-192", {}},
      {"abc", {}},
      {"192dpi", {}},
      {"192 96", {}},
      {"nan", {}},
      {"inf", {}},
      {"1e400", {}},
      {std::string("19\0002", 4), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DpiOfText(c.text), c.dpi) << "\"" << c.text << "\"";
  }
}

TEST(WindowScaleTest, TheScaleIsTheWholePartOfTheDesktopsScaleLoweredUntilTheWindowFits) {
  constexpr ScreenRoom kLaptop{1920, 1040}, kSmall{1024, 738}, kTiny{640, 480};
  struct Case {
    std::optional<double> dpi;
    ScreenRoom room;
    int k;
  };
  const Case cases[] = {
      {{}, kLaptop, 1},  // no setting: the picture as it is
      {96, kLaptop, 1},     {120, kLaptop, 1},    {144, kLaptop, 1},
      {191.9, kLaptop, 1},  {192, kLaptop, 2},    {240, kLaptop, 2},
      {288, kLaptop, 3},    {384, kLaptop, 3},  // 1200 rows do not fit 1040
      {288, kSmall, 2},     {10000, kSmall, 2},   {1e300, kLaptop, 3},
      {192, {600, 600}, 2}, {192, {599, 600}, 1}, {192, {600, 599}, 1},
      {192, kTiny, 1},      {96, {200, 200}, 1},  // even 300 x 300 too large: 1
      {192, {}, 1},                               // a work area unknown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowScale(c.dpi, c.room), c.k) << (c.dpi ? std::to_string(*c.dpi) : "no dpi")
                                               << " in " << c.room.width << " x " << c.room.height;
  }
}

TEST(WindowScaleTest, EachPixelBecomesABlockAndNothingBeyondTheRowsIsWritten) {
  // Every pixel its own colour, so a block taken from a neighbour shows.
  std::vector<Colour> page(PageWidth * PageHeight);
  for (int i = 0; i < PageWidth * PageHeight; ++i) page[i] = 0x01000000u * (i % 256) + i;
  constexpr Colour kGuard = 0xDEADBEEF;
  for (const int k : {1, 2, 3}) {
    // Rows padded as a texture's may be, with a guard in the padding.
    const int width = PageWidth * k, height = PageHeight * k, stride = width + 5;
    std::vector<Colour> out(static_cast<std::size_t>(stride) * height, kGuard);
    ScalePage(page.data(), k, out.data(), stride * static_cast<std::ptrdiff_t>(sizeof(Colour)));
    int wrong = 0, guards = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < stride; ++x) {
        const Colour shown = out[y * stride + x];
        if (x >= width) {
          guards += shown == kGuard;
        } else if (shown != page[(y / k) * PageWidth + x / k]) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "k = " << k;
    EXPECT_EQ(guards, 5 * height) << "k = " << k;
  }
}

}  // namespace
