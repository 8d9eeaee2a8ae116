// A program someone who may write to the installed folder could put in the place of its
// uninstaller: when run, it leaves a note beside itself (its own path with ".ran" added)
// and ends with exit code 0, as a silent uninstaller would.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  lstrcatW(path, L".ran");
  const HANDLE note =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (note != INVALID_HANDLE_VALUE) CloseHandle(note);
  return 0;
}
