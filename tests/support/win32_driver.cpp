// Does to Windows programs under Wine what Windows, a package manager or a player does,
// where Wine's own tools cannot:
//   win32_driver run COMMAND_LINE      starts the command line as it stands (quotes and
//                                      all, as Windows runs an uninstall string), waits
//                                      and exits with its exit code
//   win32_driver end-session TITLE yes|no
//                                      asks the window of that title whether the session
//                                      may end and prints its answer (1 or 0), then posts
//                                      that the session ends (yes) or goes on (no)
//   win32_driver message TITLE         waits up to 20 s for a message box of that title,
//                                      prints its text and presses its OK button
//   win32_driver style TITLE           prints the buttons and frame of the window of that
//                                      title: "maximise" or "no maximise", "resizable" or
//                                      "fixed size"
//   win32_driver maximise TITLE        asks the window of that title to maximise, by its
//                                      system menu's command and as a program may, and
//                                      prints its client area's size then: "300x300", with
//                                      ", maximised" when Windows holds it maximised
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void Print(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  std::fputs(utf8.c_str(), stdout);
  std::fputs("\n", stdout);
}

HWND AwaitWindow(const wchar_t* window_class, const wchar_t* title) {
  for (int i = 0; i < 400; ++i) {
    if (const HWND found = FindWindowW(window_class, title)) return found;
    Sleep(50);
  }
  return nullptr;
}

BOOL CALLBACK AddStaticText(HWND child, LPARAM collected) {
  wchar_t name[16] = {};
  GetClassNameW(child, name, 16);
  const int length = GetWindowTextLengthW(child);
  if (lstrcmpiW(name, L"Static") != 0 || length == 0) return TRUE;
  std::wstring text(length + 1, L'\0');
  text.resize(GetWindowTextW(child, text.data(), length + 1));
  *reinterpret_cast<std::wstring*>(collected) += text;
  return TRUE;
}

int Run(wchar_t* command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "win32_driver: cannot start it (error %lu)\n", GetLastError());
    return 125;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 125;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end as on Linux, for the tests to compare
  if (count < 3) {
    std::fputs("usage: win32_driver run|end-session|message|style|maximise ...\n", stderr);
    return 2;
  }
  const std::wstring what = arguments[1];
  if (what == L"run") return Run(arguments[2]);
  const bool message_box = what == L"message";
  const HWND window = AwaitWindow(message_box ? L"#32770" : nullptr, arguments[2]);
  if (!window) {
    std::fputs("win32_driver: no such window\n", stderr);
    return 1;
  }
  if (message_box) {
    std::wstring text;
    EnumChildWindows(window, &AddStaticText, reinterpret_cast<LPARAM>(&text));
    Print(text);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return 0;
  }
  if (what == L"style") {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    Print(std::wstring(style & WS_MAXIMIZEBOX ? L"maximise" : L"no maximise") + L", " +
          (style & WS_THICKFRAME ? L"resizable" : L"fixed size"));
    return 0;
  }
  if (what == L"maximise") {
    // As the caption's button, a double click or Windows+Up would ask, and as a program
    // may ask without.
    SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    ShowWindowAsync(window, SW_MAXIMIZE);
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    Print(std::to_wstring(client.right) + L"x" + std::to_wstring(client.bottom) +
          (IsZoomed(window) ? L", maximised" : L""));
    return 0;
  }
  if (what == L"end-session" && count == 4) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                             10000, &answer)) {
      std::fputs("win32_driver: no answer to WM_QUERYENDSESSION\n", stderr);
      return 1;
    }
    Print(std::to_wstring(answer));
    const bool ends = std::wstring(arguments[3]) == L"yes";
    PostMessageW(window, WM_ENDSESSION, ends, ENDSESSION_LOGOFF);
    return 0;
  }
  std::fputs("usage: win32_driver run|end-session|message|style|maximise ...\n", stderr);
  return 2;
}
