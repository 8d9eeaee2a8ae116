// Starts Zwickelspiel in the player's own folder, which holds its bitmaps and collects
// game.log: %LOCALAPPDATA%\Zwickelspiel. The Start menu's entry. The installation beside
// it holds the game in game\ and the bitmaps in bitmaps\; a bitmap the player's folder
// lacks is copied there, one it has is left as it is. When the game cannot be started,
// a message box says why, and the exit code is 1.
#include <windows.h>

#include <string>

#include "display/platform/win32_system_dlls.h"

namespace {

// The longest name of a file the game opens in its folder: KreuzHell.BMP.
constexpr std::size_t kLongestFileName = 13;

// The folder `path` lies in.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// An environment variable's value of any length; empty when it is not set.
std::wstring Environment(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

// This program's own path; empty when it is longer than Windows' paths may be.
std::wstring OwnPath() {
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  return length == 0 || length == MAX_PATH ? L"" : std::wstring(own, length);
}

// Windows' own words for error `code`, about `file` where they name one (%1), without the
// line end Windows gives them.
std::wstring ErrorText(DWORD code, const std::wstring& file) {
  wchar_t* text = nullptr;
  std::wstring said;
  if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr) &&
      text) {
    said = text;
    LocalFree(text);
  }
  for (std::size_t at = said.find(L"%1"); at != std::wstring::npos; at = said.find(L"%1", at))
    said.replace(at, 2, file);
  while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L' '))
    said.pop_back();
  return said + L" (Fehler " + std::to_wstring(code) + L")";
}

// Tells the player why the game does not start; the exit code that goes with it.
int Fail(const std::wstring& why) {
  MessageBoxW(nullptr, (L"Zwickelspiel kann nicht gestartet werden.\n\n" + why).c_str(),
              L"Zwickelspiel", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return 1;
}

void CopyMissingBitmaps(const std::wstring& from, const std::wstring& to) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((from + L"\\*.BMP").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), TRUE);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A message box has Windows load DLLs of its own (uxtheme.dll, ...): from System32 alone.
  LoadDllsFromSystem32Only();
  const std::wstring own = OwnPath();
  if (own.empty()) {
    return Fail(
        L"Der Pfad, unter dem Zwickelspiel installiert ist, ist zu lang. "
        L"Bitte installieren Sie es in einen Ordner mit kürzerem Pfad.");
  }
  const std::wstring installation = FolderOf(FolderOf(own));
  const std::wstring local = Environment(L"LOCALAPPDATA");
  if (local.empty()) {
    return Fail(
        L"Die Umgebungsvariable LOCALAPPDATA ist nicht gesetzt: Es gibt keinen "
        L"Ordner für die Bilder und das Protokoll des Spiels.");
  }
  const std::wstring folder = local + L"\\Zwickelspiel";
  // The game opens its files by their names in its folder, which Windows' paths must hold.
  if (folder.size() + 1 + kLongestFileName >= MAX_PATH) {
    return Fail(L"Der Pfad des Ordners für die Bilder und das Protokoll ist zu lang:\n" + folder);
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Fail(L"Der Ordner für die Bilder und das Protokoll kann nicht angelegt werden:\n" +
                folder + L"\n" + ErrorText(GetLastError(), folder));
  }
  CopyMissingBitmaps(installation + L"\\bitmaps", folder);

  const std::wstring game = installation + L"\\game\\zwickelspiel.exe";
  if (GetFileAttributesW(game.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Fail(L"Das Spiel fehlt:\n" + game +
                L"\n\nBitte installieren Sie Zwickelspiel noch einmal.");
  }
  std::wstring command_line = L"\"" + game + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(game.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    return Fail(L"Das Spiel lässt sich nicht starten:\n" + game + L"\n" +
                ErrorText(GetLastError(), game));
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
