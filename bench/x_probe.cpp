// Measures the real game on an X display: start-up time, key-to-screen latency, idle
// processor use and peak memory. Usage (the game runs in the current folder, which holds
// the bitmaps):
//   x_probe startup BINARY RUNS     ms from process start to the visible start screen
//   x_probe latency BINARY MOVES    ms from a cell key (XTest) to the cross on screen, one
//                                   move per fresh game, the key a few hundred ms after
//                                   the start screen as a player's, at a random moment of
//                                   the frame, the pixel read again and again; then the %
//                                   of moves under 3 ms, and the shortest
//   x_probe latency-at-once BINARY MOVES   the same with the key 50 ms after the start
//                                   screen (the way this probe pressed before)
//   x_probe latency-cell BINARY MOVES      the same, reading the whole middle cell each
//                                   time (100 x 100 pixels) rather than one pixel
//   x_probe stages STAGED_GAME MOVES       the same as latency for bench/staged_game,
//   x_probe stages-at-once STAGED_GAME MOVES   and each key's way to the screen stage by
//                                   stage, against the display's own times of its
//                                   retraces: a report of several lines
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
#include <fcntl.h>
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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/stage_record.h"
#include "display/key_stages.h"
#include "tests/support/bmp_file.h"
#include "tests/support/retrace_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

Display* display = nullptr;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Starts the game; `stages`, when not -1, becomes its descriptor 3.
pid_t Start(const char* binary, int stages = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (stages >= 0) dup2(stages, kStageDescriptor);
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

// The colour of the page's pixel (x, y) in the window, or ~0 when it cannot be read. With
// `around` it is read with the whole 100 x 100 cell it lies in, as a reader of the screen
// that looks at more than one pixel does.
unsigned long Pixel(Window window, int x, int y, bool around = false) {
  const int left = around ? x / 100 * 100 : x, top = around ? y / 100 * 100 : y;
  const int side = around ? 100 : 1;
  XImage* image = XGetImage(display, window, left * scale, top * scale, side * scale, side * scale,
                            AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, (x - left) * scale, (y - top) * scale) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

// Starts the game and waits until the start screen shows: the background at (150, 50).
// Returns the window, or 0 after five seconds.
Window StartAndAwaitScreen(const char* binary, pid_t& pid, const BmpPicture& background,
                           Clock::time_point& shown, int stages = -1) {
  pid = Start(binary, stages);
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

std::int64_t Micros(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

// One move of a fresh game, as a player makes it, measured from outside.
struct Move {
  std::int64_t pressed = 0;         // the XTest key, microseconds of the monotonic clock
  std::int64_t seen = 0;            // the cross first read back from the X server
  std::vector<StageRecord> stages;  // what the staged game told of the key's way, in order
  // The display's own times of the retraces around the key's wait, by their counts.
  std::map<std::uint64_t, std::int64_t> retraces;
};

// Starts the game, waits for its start screen, presses the middle cell's key after
// `pause` and a random part of a frame, and reads the cross's pixel until it changes.
// False when the game did not come up.
bool MeasureMove(const char* binary, std::chrono::microseconds pause, bool whole_cell,
                 const BmpPicture& background, const RetraceRecorder* recorder, Move& move) {
  const bool staged = recorder != nullptr;
  int stages[2] = {-1, -1};
  if (staged && pipe2(stages, O_CLOEXEC) != 0) return false;
  pid_t pid = 0;
  Clock::time_point shown;
  const Window window = StartAndAwaitScreen(binary, pid, background, shown, stages[1]);
  if (stages[1] >= 0) close(stages[1]);
  if (!window) return false;
  Focus(window);
  // A player's key comes at any moment of a frame; without this the probe's own rhythm
  // (the start screen seen right after a retrace, then whole frames) would press every
  // key at one moment of the frame.
  std::this_thread::sleep_for(pause + std::chrono::microseconds(random() % 16667));
  // The centre of the middle cell lies on both strokes of the cross.
  const unsigned long before = Pixel(window, 145, 155, whole_cell);
  const auto pressed = Clock::now();
  Press("s");
  while (Pixel(window, 145, 155, whole_cell) == before && Clock::now() - pressed < 2s) {
  }
  move.pressed = Micros(pressed);
  move.seen = Micros(Clock::now());
  if (staged) {
    // The window's thread tells of the put as its request returns, a moment after the
    // server took it; then the game is stopped, and what it told is read to the end.
    std::this_thread::sleep_for(100ms);
    Stop(pid);
    StageRecord record;
    while (read(stages[0], &record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
      if (record.micros >= move.pressed) move.stages.push_back(record);
      if (record.stage == static_cast<int>(KeyStage::WaitEnded) && record.micros >= move.pressed) {
        for (std::uint64_t count = record.read_at > 2 ? record.read_at - 2 : 1;
             count <= record.ended_at + 2; ++count) {
          // The likeliest time: the bench runs on a quiet machine.
          if (const std::optional<std::uint64_t> time = recorder->TimeOf(count, false))
            move.retraces.emplace(count, static_cast<std::int64_t>(*time));
        }
      }
    }
    close(stages[0]);
  } else {
    Stop(pid);
  }
  return true;
}

double Median(std::vector<double> values) {
  return values.empty() ? 0 : Percentile(std::move(values), 0.5);
}

// Each key's way to the screen against the display's own times of its retraces: which
// retrace came next after the key (its phase: the time to it), whether the wait ended at
// that one, and where the time went.
void ReportStages(const std::vector<Move>& moves) {
  constexpr KeyStage kOrder[] = {KeyStage::Queued,    KeyStage::Taken,  KeyStage::WaitBegun,
                                 KeyStage::WaitEnded, KeyStage::Copied, KeyStage::Put};
  const char* names[] = {"queued", "taken", "wait begun", "wait ended", "copied", "put"};
  std::vector<double> since_key[std::size(kOrder) + 1];
  int told = 0, in_time = 0, at_next = 0, aimed_late = 0, began_late = 0, ended_late = 0;
  int not_in_time = 0, not_in_time_at_next = 0, by_clock = 0, at_one_before = 0;
  std::vector<double> in_time_latency, work;
  for (const Move& move : moves) {
    // The first of each stage after the key, in the order of a key's way.
    std::int64_t at[std::size(kOrder)] = {};
    const StageRecord* ended = nullptr;
    std::size_t next = 0;
    for (const StageRecord& record : move.stages) {
      if (next < std::size(kOrder) && record.stage == static_cast<int>(kOrder[next])) {
        at[next] = record.micros;
        if (kOrder[next] == KeyStage::WaitEnded) ended = &record;
        ++next;
      }
    }
    if (next < std::size(kOrder) || !ended || ended->ended_at == 0) continue;
    ++told;
    for (std::size_t i = 0; i < std::size(kOrder); ++i)
      since_key[i].push_back(static_cast<double>(at[i] - move.pressed) / 1000);
    since_key[std::size(kOrder)].push_back(static_cast<double>(move.seen - move.pressed) / 1000);
    by_clock += ended->by_clock;
    // The first retrace after the key, by the display's time.
    std::optional<std::uint64_t> first;
    for (const auto& [count, time] : move.retraces) {
      if (time > move.pressed) {
        first = count;
        break;
      }
    }
    if (!first) continue;
    const double phase = static_cast<double>(move.retraces.at(*first) - move.pressed) / 1000;
    // The work before the wait: key to its start. A key that comes more than that and a
    // millisecond before a retrace is to reach the screen at that retrace.
    const double before_wait = static_cast<double>(at[2] - move.pressed) / 1000;
    work.push_back(before_wait);
    if (phase > before_wait + 1) {
      ++in_time;
      in_time_latency.push_back(static_cast<double>(move.seen - move.pressed) / 1000);
      if (ended->ended_at == *first) {
        ++at_next;
      } else if (ended->ended_at < *first) {
        // The retrace just before the key, which the counter and the notices placed a
        // moment later: the page went out before the next.
        ++at_one_before;
      } else if (ended->aimed_at > *first) {
        ++aimed_late;
      } else {
        ++ended_late;
      }
    } else {
      ++not_in_time;
      not_in_time_at_next += ended->ended_at == *first;
      began_late += at[2] > move.retraces.at(*first);
    }
  }
  std::printf("stages told for %d of %d keys; median ms after the key:", told,
              static_cast<int>(moves.size()));
  for (std::size_t i = 0; i < std::size(kOrder); ++i)
    std::printf(" %s %.2f,", names[i], Median(since_key[i]));
  std::printf(" seen %.2f\n", Median(since_key[std::size(kOrder)]));
  std::printf("key to the wait's start (the work before it): median %.2f ms, longest %.2f ms\n",
              Median(work), work.empty() ? 0 : *std::max_element(work.begin(), work.end()));
  std::printf(
      "keys more than the work and 1 ms before a retrace: %d; their wait ended at it: %d, at the "
      "one just before the key: %d, aimed at a later one: %d, ended later though aimed at it: "
      "%d; their median %.2f ms\n",
      in_time, at_next, at_one_before, aimed_late, ended_late, Median(in_time_latency));
  std::printf(
      "keys closer to a retrace: %d; their wait ended at it all the same: %d; their "
      "wait began after it: %d\n",
      not_in_time, not_in_time_at_next, began_late);
  std::printf("waits that ended by the clock (the counter showed the retrace early): %d\n",
              by_clock);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !(display = XOpenDisplay(nullptr))) {
    std::fprintf(
        stderr,
        "usage: x_probe startup|latency|latency-at-once|latency-cell|stages|stages-at-once|idle|"
        "memory|wakeups-move|wakeups-result|wakeups-statistics BINARY N, or reader-keys "
        "STAGE_FILE 0 (with DISPLAY)\n");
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

  if (what == "startup") {
    for (int run = 0; run < n; ++run) {
      const auto started = Clock::now();
      if (!StartAndAwaitScreen(binary, pid, background, shown)) return 1;
      samples.push_back(Ms(shown - started));
      Stop(pid);
    }
    std::printf("%.1f %.1f\n", Percentile(samples, 0.5), Percentile(samples, 0.95));
  } else if (what.rfind("latency", 0) == 0 || what.rfind("stages", 0) == 0) {
    const bool staged = what.rfind("stages", 0) == 0;
    // A player reads the start screen before the first move: 200 to 600 ms.
    const bool at_once = what.find("-at-once") != std::string::npos;
    const bool whole_cell = what.find("-cell") != std::string::npos;
    // The display's own times of its retraces, heard all through the run: the frame's
    // length is then known to a small fraction of a timer's millisecond.
    std::optional<RetraceRecorder> recorder;
    if (staged) recorder.emplace(DisplayString(display));
    std::vector<Move> moves;
    for (int run = 0; run < n; ++run) {
      const auto pause = at_once ? std::chrono::microseconds(0)
                                 : std::chrono::microseconds(200000 + random() % 400000);
      Move move;
      if (!MeasureMove(binary, pause, whole_cell, background, recorder ? &*recorder : nullptr,
                       move))
        return 1;
      samples.push_back(static_cast<double>(move.seen - move.pressed) / 1000);
      moves.push_back(std::move(move));
    }
    const auto quick =
        std::count_if(samples.begin(), samples.end(), [](double ms) { return ms < 3; });
    std::printf("%.1f %.1f %.0f %.1f\n", Percentile(samples, 0.5), Percentile(samples, 0.95),
                100.0 * static_cast<double>(quick) / static_cast<double>(samples.size()),
                *std::min_element(samples.begin(), samples.end()));
    if (staged) ReportStages(moves);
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
  } else if (what == "reader-keys") {
    // The stages a staged game wrote to the file `binary` names: how long each key it
    // offered to a screen reader waited for the reader's verdict.
    std::ifstream file(binary, std::ios::binary);
    StageRecord record;
    std::int64_t offered = -1;
    while (file.read(reinterpret_cast<char*>(&record), sizeof record)) {
      if (record.stage == static_cast<int>(KeyStage::OfferedToReader)) offered = record.micros;
      if (record.stage == static_cast<int>(KeyStage::ReaderAnswered) && offered >= 0) {
        samples.push_back(static_cast<double>(record.micros - offered) / 1000);
        offered = -1;
      }
    }
    if (samples.empty()) return 1;
    std::printf("%.1f %.1f %zu\n", Percentile(samples, 0.5),
                *std::max_element(samples.begin(), samples.end()), samples.size());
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
