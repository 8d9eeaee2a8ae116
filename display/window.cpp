#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "display/display_errors.h"
#include "display/display_state.h"
#include "display/key_queue.h"
#include "display/key_stages.h"
#include "display/platform/system_window.h"

DisplayState& Display() {
  // Never destroyed: a window thread that outlives main (a display lost while opening)
  // must not find the lock and the pages gone, and exit must not join it.
  static DisplayState& state = *new DisplayState;
  return state;
}

namespace {

// The visible page has changed: its pixels go to the screen, and its words to a screen
// reader, if one listens.
void ShowVisible(DisplayState& d) {
  d.backend->ShowVisiblePage();
  if (!d.backend->WantsWords()) return;
  // Under the lock, so that a backend that starts taking words gets them in order.
  std::lock_guard guard(d.lock);
  d.backend->ShowWords(WordsOf(d.words[d.visible_page]));
}

}  // namespace

int ToPixel(double coordinate) {
  constexpr double kFar = 1 << 20;
  if (!(coordinate > -kFar && coordinate < kFar)) return -(1 << 21);
  return static_cast<int>(std::floor(coordinate));
}

void UseWindowBackend(std::unique_ptr<WindowBackend> backend) {
  CloseWindow();
  DisplayState& d = Display();
  {
    std::lock_guard guard(d.lock);
    std::swap(d.backend, backend);
  }
  if (backend && backend->ThreadLeftRunning()) {
    // Kept to the end of the process, with whatever its thread may still use.
    static auto& left_running = *new std::vector<std::unique_ptr<WindowBackend>>;
    left_running.push_back(std::move(backend));
  }
}

ScreenWords VisibleWords(const std::function<void()>& then) {
  DisplayState& d = Display();
  std::lock_guard guard(d.lock);
  if (then) then();
  return WordsOf(d.words[d.visible_page]);
}

void ReadVisiblePage(const std::function<void(const Colour*)>& read) {
  DisplayState& d = Display();
  std::lock_guard guard(d.lock);
  read(d.pages[d.visible_page].data());
}

void SetWindowTitle(std::string_view title) {
  Display().title = title.substr(0, 127);
}

int OpenWindow(int width, int height, int bits_per_pixel, int pages, bool /*no_full_screen*/,
               int /*refresh_rate*/) {
  DisplayState& d = Display();
  if (d.window_open || width != PageWidth || height != PageHeight || bits_per_pixel != 32 ||
      pages < 1 || pages > 2) {
    return IllegalFunctionCall;
  }
  {
    std::lock_guard guard(d.lock);
    for (auto& page : d.pages) page.fill(0);
    for (auto& words : d.words) ClearWords(words);
    d.work_page = d.visible_page = 0;
  }
  d.foreground = 0xFFFFFFFF;
  d.background = 0;
  d.cursor_column = d.cursor_row = 0;
  d.display_lost = false;
  if (!d.backend) {
    std::unique_ptr<WindowBackend> system = MakeSystemWindow();
    std::lock_guard guard(d.lock);
    d.backend = std::move(system);
  }
  if (!d.backend->Open(d.title)) return IllegalFunctionCall;
  {
    std::lock_guard guard(d.lock);
    if (d.closing) d.backend->Closing(true);
  }
  d.window_open = true;
  return 0;
}

void CloseWindow() {
  DisplayState& d = Display();
  if (!d.window_open) return;
  d.backend->Close();
  d.window_open = false;
}

bool WindowIsOpen() {
  return Display().window_open;
}

void DisplayLost() {
  Display().display_lost = true;
  RequestClose();
}

bool WindowThreadLeftRunning() {
  const DisplayState& d = Display();
  return d.backend && d.backend->ThreadLeftRunning();
}

bool DisplayWasLost() {
  return Display().display_lost;
}

void SelectPages(int work_page, int visible_page) {
  DisplayState& d = Display();
  if (work_page < 0 || work_page > 1 || visible_page < 0 || visible_page > 1) return;
  bool visible_changed;
  {
    std::lock_guard guard(d.lock);
    visible_changed = d.visible_page != visible_page;
    d.work_page = work_page;
    d.visible_page = visible_page;
  }
  if (visible_changed && d.window_open) ShowVisible(d);
}

void ClearScreen(int mode) {
  DisplayState& d = Display();
  {
    std::lock_guard guard(d.lock);
    d.pages[d.work_page].fill(d.background);
    ClearWords(WorkWords());
  }
  if (mode != 1) d.cursor_column = d.cursor_row = 0;
}

void CopyPage() {
  DisplayState& d = Display();
  {
    std::lock_guard guard(d.lock);
    if (d.work_page != d.visible_page) {
      d.pages[d.visible_page] = d.pages[d.work_page];
      d.words[d.visible_page] = d.words[d.work_page];
    }
  }
  MarkKeyStage(KeyStage::Copied);
  if (d.window_open) ShowVisible(d);
}

int WaitVSync() {
  DisplayState& d = Display();
  if (!d.window_open) return IllegalFunctionCall;
  MarkKeyStage(KeyStage::WaitBegun);
  if (!d.display_lost && !Closing() && !d.backend->AwaitRetrace()) {
    // A frame of the display's rate, taken between 10 and 500 per second; 16 ms without one.
    const double rate = d.backend->RefreshRate();
    d.backend->SleepFrame(std::chrono::microseconds(
        rate > 0 ? std::lround(1e6 / std::clamp(rate, 10.0, 500.0)) : 16000));
  }
  MarkKeyStage(KeyStage::WaitEnded);
  return 0;
}
