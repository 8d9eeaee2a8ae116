#include <windows.h>

#include <atomic>
#include <cstdio>

#include "display/key_queue.h"
#include "flow/termination_signals.h"

namespace {

std::atomic<bool> close_requested{false};

// Runs on a thread of its own. The first Ctrl+C, Ctrl+Break or closed console requests
// the close; a second one is left to Windows, which ends the process. Windows ends it
// anyway once the handler of a closing console returns, so that handler gives the run the
// moment it needs to end by itself first.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (close_requested.exchange(true)) return FALSE;
  RequestClose();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(4000);
  return TRUE;
}

}  // namespace

void EndRunOnTerminationSignals() {
  // A window program has no console of its own. Started from one, it writes the error
  // report there (to standard output before the window opens, to standard error while it
  // is open), unless each already goes somewhere (a file, a pipe).
  const auto goes_nowhere = [](DWORD which) {
    const HANDLE stream = GetStdHandle(which);
    return stream == nullptr || stream == INVALID_HANDLE_VALUE ||
           GetFileType(stream) == FILE_TYPE_UNKNOWN;
  };
  const bool output_nowhere = goes_nowhere(STD_OUTPUT_HANDLE);
  const bool errors_nowhere = goes_nowhere(STD_ERROR_HANDLE);
  if ((output_nowhere || errors_nowhere) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::FILE* console = nullptr;
    if (output_nowhere) freopen_s(&console, "CONOUT$", "w", stdout);
    if (errors_nowhere) freopen_s(&console, "CONOUT$", "w", stderr);
  }
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}
