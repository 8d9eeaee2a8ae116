/*
 * Restricts every later by-name DLL search to System32, and looks up single procedures in DLLs
 * loaded from there alone.
 */
#include "display/platform/win32_system_dlls.h"

void LoadDllsFromSystem32Only() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

FARPROC System32Procedure(const wchar_t* dll, const char* name) {
  // The handle is never freed, so any procedure address returned stays usable.
  const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? GetProcAddress(module, name) : nullptr;
}
