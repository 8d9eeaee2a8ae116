/*
 * Turns a desktop's dots-per-inch text into a number and picks a whole scale k from it that fits
 * the screen room. It then enlarges the 300 x 300 page by k into a caller's buffer. DpiOfText
 * feeds WindowScale, and WindowScale's k is the one ScalePage takes.
 */
#include "display/window_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr double kDesktopDpi = 96;  // the dots per inch of a scale of 1
constexpr int kLargestScale = 64;   // no screen is 19 200 pixels tall yet

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<double> DpiOfText(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  double dpi = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  if (!std::isfinite(dpi) || dpi <= 0) return {};
  return dpi;
}

int WindowScale(std::optional<double> dpi, ScreenRoom room) {
  int k = 1;
  if (dpi)
    k = static_cast<int>(std::clamp(std::floor(*dpi / kDesktopDpi), 1.0, 1.0 * kLargestScale));
  while (k > 1 && (PageWidth * k > room.width || PageHeight * k > room.height)) --k;
  return k;
}

void ScalePage(const Colour* page, int k, void* out, std::ptrdiff_t pitch) {
  auto* rows = static_cast<unsigned char*>(out);
  for (int y = 0; y < PageHeight; ++y) {
    // Source row y becomes the first of its k output rows, y * k rows down. Rows are stepped by
    // pitch bytes, which need not equal the row's width in bytes.
    auto* first = reinterpret_cast<Colour*>(rows + y * k * pitch);
    const Colour* source = page + y * PageWidth;
    if (k == 1) {
      std::memcpy(first, source, PageWidth * sizeof(Colour));
      continue;
    }
    for (int x = 0; x < PageWidth; ++x) std::fill_n(first + x * k, k, source[x]);
    // The block's other rows are copies of its first.
    for (int copy = 1; copy < k; ++copy) {
      std::memcpy(rows + (y * k + copy) * pitch, first, PageWidth * k * sizeof(Colour));
    }
  }
}
