// The Win32 window under Wine on an X display (run through tests/support/x_session): sized
// for the dots per inch of the monitor it is on, each pixel of the page a block.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "display/images.h"
#include "display/pages.h"

namespace {

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

constexpr Colour kLight = 0x00E0C040, kDark = 0x00102030;

class Win32WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetWindowTitle("Zwickelspiel...");
    ASSERT_EQ(OpenWindow(300, 300, 32, 2, true, 0), 0);
    window_ = FindWindowW(L"Zwickelspiel", nullptr);
    ASSERT_NE(window_, nullptr);
    // A checkerboard of single pixels: a block made of any other pixel than its own shows.
    const ImageHandle board = CreateImage(PageWidth, PageHeight);
    Image* image = FindImage(board);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < PageWidth * PageHeight; ++i) {
      image->pixels[i] = (i % PageWidth + i / PageWidth) % 2 ? kDark : kLight;
    }
    SelectPages(1, 0);
    PutImage(0, 0, board, PsetMode);
    CopyPage();
    FreeImage(board);
  }
  static void TearDownTestSuite() { CloseWindow(); }

  static SIZE ClientSize() {
    RECT client{};
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
  }

  // The window's pixels as it has painted them so far, row by row, 0x00RRGGBB.
  static std::vector<Colour> Painted(SIZE size) {
    std::vector<Colour> pixels(static_cast<std::size_t>(size.cx) * size.cy);
    const HDC screen = GetDC(window_);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, size.cx, size.cy, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* from = static_cast<const Colour*>(bits);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = from[i] & 0xFFFFFF;
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window_, screen);
    return pixels;
  }

  static HWND window_;
};
HWND Win32WindowTest::window_ = nullptr;

TEST_F(Win32WindowTest, AMoveToAMonitorOfOtherDotsPerInchSizesTheWindowForIt) {
  // The test's screen is 1024 x 768: 900 x 900 does not fit it.
  struct Case {
    UINT dpi;
    int side;
  };
  const Case cases[] = {{192, 600}, {96, 300}, {144, 300}, {288, 600}, {240, 600}, {96, 300}};
  for (const Case& c : cases) {
    RECT suggested{40, 30, 40 + 400, 30 + 400};
    // As Windows sends it: to the window's thread, the suggested place in the message.
    SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    // Wine follows the X server's word on the window's size, and the word on the size
    // before may come after this one was asked for (a frozen machine): the size asked for
    // comes last. Five seconds only bound a hang.
    SIZE size = ClientSize();
    for (int tries = 0; (size.cx != c.side || size.cy != c.side) && tries < 250; ++tries) {
      Sleep(20);
      size = ClientSize();
    }
    EXPECT_EQ(size.cx, c.side) << c.dpi << " dpi";
    EXPECT_EQ(size.cy, c.side) << c.dpi << " dpi";
    if (size.cx != c.side || size.cy != c.side) continue;
    const int k = c.side / PageWidth;
    const auto wrong_pixels = [&] {
      const std::vector<Colour> painted = Painted(size);
      int wrong = 0;
      for (int y = 0; y < c.side; ++y) {
        for (int x = 0; x < c.side; ++x) {
          wrong += painted[y * c.side + x] != ((x / k + y / k) % 2 ? kDark : kLight);
        }
      }
      return wrong;
    };
    // The window's thread paints when it gets to it; five seconds only bound a hang.
    int wrong = wrong_pixels();
    for (int tries = 0; wrong != 0 && tries < 250; ++tries) {
      Sleep(20);
      wrong = wrong_pixels();
    }
    EXPECT_EQ(wrong, 0) << c.dpi << " dpi: pixels not of their block";
  }
}

// Another size asked for, as Wine asks when it passes on the X server's word on the size
// (which may be the word on a size before): the window keeps the one for its scale.
TEST_F(Win32WindowTest, TheWindowKeepsItsSizeWhoeverAsksForAnother) {
  RECT suggested{40, 30, 40 + 400, 30 + 400};
  SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  SIZE size = ClientSize();
  for (int tries = 0; (size.cx != 300 || size.cy != 300) && tries < 250; ++tries) {
    Sleep(20);
    size = ClientSize();
  }
  ASSERT_EQ(size.cx, 300);
  ASSERT_EQ(size.cy, 300);
  for (const int side : {700, 200, 316}) {
    // From this thread, as from Wine's: the window's thread answers before it returns.
    SetWindowPos(window_, nullptr, 0, 0, side, side, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    size = ClientSize();
    EXPECT_EQ(size.cx, 300) << side;
    EXPECT_EQ(size.cy, 300) << side;
  }
}

}  // namespace
