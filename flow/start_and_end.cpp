/*
 * Runs start-up, from the log and the window to the loaded bitmaps and the start screen, and holds
 * the exits. QuitGame shows the statistics and waits for a key; EndImmediately does neither. Both
 * reach EndProgram, which closes the window, then the log, before exiting.
 */
#include "flow/start_and_end.h"

#include <cstdio>
#include <cstdlib>

#include "display/bitmap_loader.h"
#include "display/images.h"
#include "display/key_queue.h"
#include "display/pages.h"
#include "display/screen_drawing.h"
#include "display/text.h"
#include "flow/game_loop.h"
#include "flow/termination_signals.h"
#include "game/game_state.h"
#include "records/error_report.h"
#include "records/game_log.h"

namespace {

// One bitmap to create and load: a pointer to the GameState member holding its handle, its size in
// pixels and its file name.
struct ImageFile {
  ImageHandle GameState::*image;
  int width;
  int height;
  const char* file_name;
};
constexpr ImageFile kImageFiles[] = {
    {&GameState::ImgBG, 300, 300, "BG.BMP"},
    {&GameState::ImgKreuz, 90, 90, "Kreuz.BMP"},
    {&GameState::ImgKreis, 90, 90, "Kreis.BMP"},
    {&GameState::ImgKreuzHell, 90, 90, "KreuzHell.BMP"},
    {&GameState::ImgKreisHell, 90, 90, "KreisHell.BMP"},
};

constexpr Colour kRed = 0x00FF0000;
constexpr Colour kWhite = 0x00FFFFFF;

}  // namespace

void StartUp() {
  // From here on every failed checked step is reported by ReportError.
  EndRunOnTerminationSignals();
  CheckStep(OpenLog());
  SetWindowTitle("Zwickelspiel...");
  if (const int result = OpenWindow(300, 300, 32, 2, true, 0)) {
    // A termination signal while the window opened ends the run as the close button does.
    if (CloseRequested() && !DisplayWasLost()) EndProgram(0);
    ReportError(result);
    if (!DisplayWasLost()) std::fputs("zwickelspiel: no display could be opened\n", stderr);
    EndProgram(1);
  }
  SelectPages(1, 0);
  ClearScreen();
  LogText("--- START ---");
  DrawLoadingText();
  ShowPage();
  LogText("GRAFIKEN WERDEN GELADEN...");
  // All images are created before any is loaded, so each handle exists even when a load fails. A
  // failed load is reported, and start-up goes on.
  for (const ImageFile& file : kImageFiles) Game.*file.image = CreateImage(file.width, file.height);
  for (const ImageFile& file : kImageFiles) CheckStep(LoadBitmap(file.file_name, Game.*file.image));
  SetTextColour(kRed);
  DrawStartScreen();
  ShowPage();
}

void RunGame() {
  StartUp();
  RunGameLoop();
}

void QuitGame() {
  SetTextColour(kWhite);
  LogText("--- ENDE ---");
  ShowStatistics();
  ShowPage();
  FlushLog();
  SleepUntilKey();
  for (const ImageFile& file : kImageFiles) FreeImage(Game.*file.image);
  EndProgram(0);
}

void EndImmediately() {
  EndProgram(0);
}

void EndProgram(int code) {
  CloseWindow();
  CloseLog();
  if (DisplayWasLost()) {
    std::fputs("zwickelspiel: the display was lost\n", stderr);
    code = 1;
  }
  std::fflush(stdout);
  // With a window thread still running, _Exit skips the static destructors and atexit handlers
  // that exit would run, so nothing that thread may still use is destroyed.
  if (WindowThreadLeftRunning()) std::_Exit(code);
  std::exit(code);
}
