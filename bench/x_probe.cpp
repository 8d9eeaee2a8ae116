// Measures the real game on an X display: start-up time, key-to-screen latency, idle
// processor use and peak memory. Usage (the game runs in the current folder, which holds
// the bitmaps):
//   x_probe startup BINARY RUNS     ms from process start to the visible start screen
//   x_probe latency BINARY MOVES    ms from a cell key (XTest) to the cross on screen;
//                                   then the % of moves under 3 ms, and the shortest
//   x_probe idle BINARY SECONDS     % of one core while the game waits for a move
//   x_probe memory BINARY GAMES     peak resident MB over a run of GAMES games
//   x_probe wakeups-move BINARY SECONDS        context switches per second of all the
//   x_probe wakeups-result BINARY SECONDS      game's threads while it waits for a move,
//   x_probe wakeups-statistics BINARY SECONDS  after a result, or at the statistics
// The window may be at any scale: the pixels read are the page's.
// Prints one line: the median, then the 95th percentile or the single figure. A BINARY
// whose name ends in .exe is a Windows build, started under Wine.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bmp_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

Display* display = nullptr;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

pid_t Start(const char* binary) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A Windows build runs under Wine, whose process becomes the game's.
    const std::string name = binary;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
      execlp("wine", "wine", binary, static_cast<char*>(nullptr));
    }
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

Window FindGameWindow(Window parent) {
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strncmp(name, "Zwickelspiel", 12) == 0) found = children[i];
      XFree(name);
    }
    if (!found) found = FindGameWindow(children[i]);
  }
  if (children) XFree(children);
  return found;
}

// The window's scale: each pixel of the page a scale x scale block of the window.
int scale = 1;

// The colour of the page's pixel (x, y) in the window, or ~0 when it cannot be read.
unsigned long Pixel(Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x * scale, y * scale, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

// Starts the game and waits until the start screen shows: the background at (150, 50).
// Returns the window, or 0 after five seconds.
Window StartAndAwaitScreen(const char* binary, pid_t& pid, const BmpPicture& background,
                           Clock::time_point& shown) {
  pid = Start(binary);
  const auto deadline = Clock::now() + 5s;
  Window window = 0;
  while (Clock::now() < deadline) {
    if (!window) window = FindGameWindow(DefaultRootWindow(display));
    XWindowAttributes attributes{};
    if (window && XGetWindowAttributes(display, window, &attributes)) {
      scale = std::max(1, attributes.width / 300);
    }
    if (window && Pixel(window, 150, 50) == background.at(150, 50)) {
      shown = Clock::now();
      return window;
    }
    std::this_thread::sleep_for(200us);
  }
  Stop(pid);
  return 0;
}

void Press(const char* keysym_name) {
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym_name));
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XFlush(display);
}

void Focus(Window window) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(50ms);
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * (values.size() - 1) + 0.5)];
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Context switches so far, voluntary and not, of all the process's threads.
long ContextSwitches(pid_t pid) {
  long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// True while the result message's row shows red text.
bool ShowsResult(Window window) {
  XImage* row = XGetImage(display, window, 0, 103 * scale, 300 * scale, 1, AllPlanes, ZPixmap);
  if (!row) return false;
  bool red = false;
  for (int x = 0; x < 300 * scale && !red; ++x) red = (XGetPixel(row, x, 0) & 0xFFFFFF) == 0xFF0000;
  XDestroyImage(row);
  return red;
}

int Resets() {
  std::ifstream log("game.log");
  std::string line;
  int resets = 0;
  while (std::getline(log, line)) resets += line.find("RESET") != std::string::npos;
  return resets;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !(display = XOpenDisplay(nullptr))) {
    std::fprintf(stderr,
                 "usage: x_probe startup|latency|idle|memory|wakeups-move|wakeups-result|"
                 "wakeups-statistics BINARY N (with DISPLAY)\n");
    return 2;
  }
  // Windows come and go while the probe walks the tree or reads pixels; a request on a
  // window that has just gone simply fails.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  srandom(static_cast<unsigned>(getpid()));
  const std::string what = argv[1];
  const char* binary = argv[2];
  const int n = std::stoi(argv[3]);
  const BmpPicture background = ReadBmp24("BG.BMP");
  std::vector<double> samples;
  pid_t pid = 0;
  Clock::time_point shown;

  if (what == "startup" || what == "latency") {
    for (int run = 0; run < n; ++run) {
      const auto started = Clock::now();
      const Window window = StartAndAwaitScreen(binary, pid, background, shown);
      if (!window) return 1;
      if (what == "startup") {
        samples.push_back(Ms(shown - started));
      } else {
        Focus(window);
        // A player's key comes at any moment of a frame; without this the probe's own
        // rhythm (the start screen seen right after a retrace, then 50 ms = three frames)
        // would press every key just after a retrace.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 16667));
        // The centre of the middle cell lies on both strokes of the cross.
        const unsigned long before = Pixel(window, 145, 155);
        const auto pressed = Clock::now();
        Press("s");
        while (Pixel(window, 145, 155) == before && Clock::now() - pressed < 2s) {
        }
        samples.push_back(Ms(Clock::now() - pressed));
      }
      Stop(pid);
    }
    if (what == "startup") {
      std::printf("%.1f %.1f\n", Percentile(samples, 0.5), Percentile(samples, 0.95));
    } else {
      const auto quick =
          std::count_if(samples.begin(), samples.end(), [](double ms) { return ms < 3; });
      std::printf("%.1f %.1f %.0f %.1f\n", Percentile(samples, 0.5), Percentile(samples, 0.95),
                  100.0 * static_cast<double>(quick) / static_cast<double>(samples.size()),
                  *std::min_element(samples.begin(), samples.end()));
    }
  } else if (what == "idle") {
    if (!StartAndAwaitScreen(binary, pid, background, shown)) return 1;
    std::this_thread::sleep_for(500ms);
    const double before = CpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(n));
    const double used = CpuSeconds(pid) - before;
    Stop(pid);
    std::printf("%.2f\n", 100.0 * used / n);
  } else if (what.rfind("wakeups-", 0) == 0) {
    const Window window = StartAndAwaitScreen(binary, pid, background, shown);
    if (!window) return 1;
    Focus(window);
    if (what == "wakeups-result") {
      // Cell after cell until a game ends; a key on an occupied cell changes nothing.
      const char* keys[] = {"q", "w", "e", "a", "s", "d", "y", "x", "c"};
      for (int k = 0; !ShowsResult(window) && k < 90; ++k) {
        Press(keys[k % 9]);
        std::this_thread::sleep_for(150ms);
      }
      if (!ShowsResult(window)) return 1;
    } else if (what == "wakeups-statistics") {
      Press("o");
    }
    std::this_thread::sleep_for(500ms);
    const long before = ContextSwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(n));
    const long switches = ContextSwitches(pid) - before;
    Stop(pid);
    std::printf("%.1f\n", static_cast<double>(switches) / n);
  } else if (what == "memory") {
    const Window window = StartAndAwaitScreen(binary, pid, background, shown);
    if (!window) return 1;
    Focus(window);
    const char* keys[] = {"q", "w", "e", "a", "s", "d", "y", "x", "c", "space"};
    const auto deadline = Clock::now() + 60s;
    for (int k = 0; Resets() < n && Clock::now() < deadline; ++k) {
      Press(keys[k % 10]);
      std::this_thread::sleep_for(30ms);
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    double peak_kb = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) peak_kb = std::stod(line.substr(6));
    }
    Stop(pid);
    std::printf("%.1f %d\n", peak_kb / 1024.0, Resets());
  } else {
    return 2;
  }
  return 0;
}
