// Starts Zwickelspiel in the player's own folder, which holds its bitmaps and collects
// game.log: %LOCALAPPDATA%\Zwickelspiel. The Start menu's entry. The installation beside
// it holds the game in game\ and the bitmaps in bitmaps\; a bitmap the player's folder
// lacks is copied there, one it has is left as it is.
#include <windows.h>

#include <string>

namespace {

// The folder `path` lies in.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? value : L"";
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
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return 1;
  const std::wstring installation = FolderOf(FolderOf(own));
  const std::wstring local = Environment(L"LOCALAPPDATA");
  if (local.empty()) return 1;
  const std::wstring folder = local + L"\\Zwickelspiel";
  CreateDirectoryW(folder.c_str(), nullptr);
  CopyMissingBitmaps(installation + L"\\bitmaps", folder);

  const std::wstring game = installation + L"\\game\\zwickelspiel.exe";
  std::wstring command_line = L"\"" + game + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(game.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    return 1;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
