// Draws the game's five bitmaps and writes them as 24-bit BMP files into a folder:
// "BG.BMP" (300 x 300) and the 90 x 90 marks "Kreuz.BMP", "Kreis.BMP", "KreuzHell.BMP"
// and "KreisHell.BMP", with the mask colour 0xFF00FF wherever the background must show;
// and the desktop icon "zwickelspiel.svg" in the same colours. With --window-icon, writes
// the same icon's pixels for the window instead, as the body of a C++ array; with
// --windows-icon, the same icon as a Windows icon file, for the Windows program.
// Usage: make_assets FOLDER | make_assets --window-icon FILE | make_assets --windows-icon FILE
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/bmp_writer.h"

namespace {

constexpr std::uint32_t kMask = 0xFF00FF;
constexpr int kSamples = 4;  // per axis, for edge coverage

struct Rgb {
  double r, g, b;
};

std::uint32_t Pack(Rgb c) {
  auto channel = [](double v) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Signed distance to the edge of a shape: negative inside, and how deep inside.
using Shape = double (*)(double x, double y);

// A bold cross of two strokes with round ends.
double Cross(double x, double y) {
  constexpr double kHalfWidth = 9.5;
  const double d =
      std::min(SegmentDistance(x, y, 18, 18, 72, 72), SegmentDistance(x, y, 72, 18, 18, 72));
  return d - kHalfWidth;
}

// A round ring.
double Ring(double x, double y) {
  constexpr double kRadius = 30, kHalfWidth = 9;
  return std::abs(std::hypot(x - 45, y - 45) - kRadius) - kHalfWidth;
}

// A mark: pixels mostly inside the shape take its colour, shaded from `edge` at the rim to
// `core` along the middle of the stroke; all others are the mask colour.
Picture Mark(Shape shape, Rgb edge, Rgb core) {
  Picture picture(90, 90, kMask);
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 90; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          inside += shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) < 0;
        }
      }
      if (inside * 2 < kSamples * kSamples) continue;
      const double depth = std::clamp(-shape(x + 0.5, y + 0.5) / 9.0, 0.0, 1.0);
      picture.at(x, y) = Pack(Mix(edge, core, std::sqrt(depth)));
    }
  }
  return picture;
}

// A calm slate background, a darker band for the text line at the top, and the board's
// grid in the gaps between the marks: columns 90 to 99 and 190 to 199, rows 100 to 109
// and 200 to 209. The grid is a dark groove with a faint lit rim, so that the red result
// message and the white statistics, which lie on those rows, stay easy to read.
Picture Background() {
  Picture picture(300, 300, 0);
  const Rgb top{44, 62, 84}, bottom{26, 38, 54}, band{12, 18, 28};
  const Rgb grid{10, 15, 24}, grid_rim{96, 122, 150};
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) {
      // A soft light from the top left.
      const double glow = std::exp(-std::hypot(x - 80.0, y - 60.0) / 260.0) * 0.35;
      Rgb c = Mix(Mix(top, bottom, y / 299.0), Rgb{84, 112, 144}, glow);
      if (y < 10) c = Mix(band, c, y / 12.0);
      picture.at(x, y) = Pack(c);
    }
  }
  // Grid strokes, rounded at their ends and inset from the window's edge.
  auto stroke = [&](double ax, double ay, double bx, double by) {
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 300; ++x) {
        int inside = 0;
        double nearest = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            const double d = SegmentDistance(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples,
                                             ax, ay, bx, by);
            inside += d < 3.5;
            nearest = (sx == 0 && sy == 0) ? d : std::min(nearest, d);
          }
        }
        if (inside == 0) continue;
        const Rgb ink = Mix(grid, grid_rim, std::pow(std::clamp(nearest / 3.5, 0.0, 1.0), 3));
        const double coverage = static_cast<double>(inside) / (kSamples * kSamples);
        const std::uint32_t old = picture.at(x, y);
        const Rgb under{static_cast<double>(old >> 16), static_cast<double>((old >> 8) & 0xFF),
                        static_cast<double>(old & 0xFF)};
        picture.at(x, y) = Pack(Mix(under, ink, coverage));
      }
    }
  };
  stroke(94.5, 22, 94.5, 290);
  stroke(194.5, 22, 194.5, 290);
  stroke(8, 104.5, 282, 104.5);
  stroke(8, 204.5, 282, 204.5);
  return picture;
}

// The icon, on a 64 x 64 canvas: the board's grid on the slate background, a cross and a
// bright line of circles. One list of strokes gives both the desktop's SVG and the
// window's own pixels.
struct IconStroke {
  bool ring;  // a circle around (ax, ay) of radius bx; otherwise a line from a to b
  double ax, ay, bx, by;
  double width;
  const char* colour;  // "#rrggbb"
};
constexpr double kIconSide = 64, kIconCorner = 10;
constexpr const char* kIconBackground = "#2c3e54";
constexpr IconStroke kIconStrokes[] = {
    {false, 23, 8, 23, 56, 3, "#0a0f18"},    {false, 41, 8, 41, 56, 3, "#0a0f18"},
    {false, 8, 23, 56, 23, 3, "#0a0f18"},    {false, 8, 41, 56, 41, 3, "#0a0f18"},
    {false, 10, 28, 19, 37, 4.5, "#ff8c5a"}, {false, 19, 28, 10, 37, 4.5, "#ff8c5a"},
    {false, 28, 46, 37, 55, 4.5, "#ff8c5a"}, {false, 37, 46, 28, 55, 4.5, "#ff8c5a"},
    {true, 50, 14, 5, 0, 4, "#d8ffc8"},      {true, 50, 32, 5, 0, 4, "#d8ffc8"},
    {true, 50, 50, 5, 0, 4, "#d8ffc8"},      {true, 32, 14, 5, 0, 4, "#5ed8c0"},
};

Rgb FromHex(const char* hex) {
  const unsigned long value = std::strtoul(hex + 1, nullptr, 16);
  return {static_cast<double>(value >> 16), static_cast<double>((value >> 8) & 0xFF),
          static_cast<double>(value & 0xFF)};
}

std::string IconSvg() {
  char line[256];
  std::snprintf(line, sizeof line,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %g %g\">\n"
                "  <rect width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"/>\n",
                kIconSide, kIconSide, kIconSide, kIconSide, kIconCorner, kIconBackground);
  std::string svg = line;
  for (const IconStroke& s : kIconStrokes) {
    if (s.ring) {
      std::snprintf(line, sizeof line,
                    "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"none\" stroke=\"%s\" "
                    "stroke-width=\"%g\"/>\n",
                    s.ax, s.ay, s.bx, s.colour, s.width);
    } else {
      std::snprintf(line, sizeof line,
                    "  <path d=\"M%g %gL%g %g\" stroke=\"%s\" stroke-width=\"%g\" "
                    "stroke-linecap=\"round\"/>\n",
                    s.ax, s.ay, s.bx, s.by, s.colour, s.width);
    }
    svg += line;
  }
  return svg + "</svg>\n";
}

// The icon at `side` x `side` pixels as 0xAARRGGBB, outside the rounded square clear.
std::vector<std::uint32_t> IconPixels(int side) {
  const double scale = kIconSide / side;
  auto rounded_square = [](double x, double y) {  // signed distance, negative inside
    const double qx = std::abs(x - kIconSide / 2) - (kIconSide / 2 - kIconCorner);
    const double qy = std::abs(y - kIconSide / 2) - (kIconSide / 2 - kIconCorner);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           kIconCorner;
  };
  // The share of a pixel's samples for which `inside` holds.
  auto coverage = [&](int x, int y, auto inside) {
    int hits = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
      for (int sx = 0; sx < kSamples; ++sx) {
        hits += inside((x + (sx + 0.5) / kSamples) * scale, (y + (sy + 0.5) / kSamples) * scale);
      }
    }
    return static_cast<double>(hits) / (kSamples * kSamples);
  };
  std::vector<std::uint32_t> pixels(side * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      Rgb c = FromHex(kIconBackground);
      for (const IconStroke& s : kIconStrokes) {
        c = Mix(c, FromHex(s.colour), coverage(x, y, [&](double px, double py) {
                  const double d = s.ring ? std::abs(std::hypot(px - s.ax, py - s.ay) - s.bx)
                                          : SegmentDistance(px, py, s.ax, s.ay, s.bx, s.by);
                  return d < s.width / 2;
                }));
      }
      const double alpha =
          coverage(x, y, [&](double px, double py) { return rounded_square(px, py) < 0; });
      pixels[y * side + x] = static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24 | Pack(c);
    }
  }
  return pixels;
}

// Writes the window icon's pixels as the body of a C++ array.
bool WriteIconPixels(const std::string& path, int side) {
  std::ofstream out(path);
  out << "// Made by tools/make_assets: the window icon, " << side << " x " << side
      << " pixels of 0xAARRGGBB.\n";
  const std::vector<std::uint32_t> pixels = IconPixels(side);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    char value[16];
    std::snprintf(value, sizeof value, "0x%08X,%c", pixels[i], i % 8 == 7 ? '\n' : ' ');
    out << value;
  }
  return static_cast<bool>(out);
}

// Writes the icon as a Windows icon file of 16, 32, 48 and 64 pixels a side, each as a
// 32-bit picture with its alpha and an empty AND mask, bottom row first.
bool WriteWindowsIcon(const std::string& path) {
  const int sides[] = {16, 32, 48, 64};
  std::string file;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(0, 2);  // reserved
  put(1, 2);  // an icon
  put(std::size(sides), 2);
  std::string images;
  for (const int side : sides) {
    const std::uint32_t mask_row = (static_cast<std::uint32_t>(side) + 31) / 32 * 4;
    const std::uint32_t size = 40 + side * side * 4 + mask_row * side;
    put(side, 1);
    put(side, 1);
    put(0, 2);   // no palette, reserved
    put(1, 2);   // planes
    put(32, 2);  // bits per pixel
    put(size, 4);
    put(static_cast<std::uint32_t>(6 + 16 * std::size(sides) + images.size()), 4);
    std::string image;
    const auto put_image = [&](std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) image += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put_image(40, 4);
    put_image(side, 4);
    put_image(2 * side, 4);  // the picture and its mask
    put_image(1, 2);
    put_image(32, 2);
    for (int i = 0; i < 6; ++i) put_image(0, 4);
    const std::vector<std::uint32_t> pixels = IconPixels(side);
    for (int y = side - 1; y >= 0; --y) {
      for (int x = 0; x < side; ++x) put_image(pixels[y * side + x], 4);  // B G R A
    }
    image.append(mask_row * side, '\0');
    images += image;
  }
  std::ofstream out(path, std::ios::binary);
  out << file << images;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--window-icon")
    return WriteIconPixels(argv[2], 64) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "--windows-icon")
    return WriteWindowsIcon(argv[2]) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER | --window-icon FILE | --windows-icon FILE\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    Picture picture;
  } files[] = {
      {"BG.BMP", Background()},
      {"Kreuz.BMP", Mark(Cross, {230, 80, 50}, {255, 160, 100})},
      {"Kreis.BMP", Mark(Ring, {40, 190, 170}, {130, 255, 225})},
      {"KreuzHell.BMP", Mark(Cross, {255, 200, 40}, {255, 255, 215})},
      {"KreisHell.BMP", Mark(Ring, {150, 255, 120}, {245, 255, 230})},
  };
  for (const auto& file : files) {
    if (!WriteBmp24(folder + "/" + file.name, file.picture)) {
      std::fprintf(stderr, "%s: cannot write %s/%s\n", argv[0], folder.c_str(), file.name);
      return 1;
    }
  }
  std::ofstream icon(folder + "/zwickelspiel.svg");
  icon << IconSvg();
  return icon ? 0 : 1;
}
