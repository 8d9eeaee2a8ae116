// Windows' own DLLs that are not Known DLLs (dwmapi.dll, oleacc.dll, ...) taken from
// System32 alone. Windows looks for such a DLL in the program's own folder first, and a
// folder others may write to would let them run code in every player's game; so neither
// program names one in its import table, and every load by name searches System32 only.
#pragma once

#include <windows.h>

// Makes System32 the only folder that loads by name search from now on, for this
// program's own loads and for those Windows makes on its behalf. Call it before anything
// that may load a DLL.
void LoadDllsFromSystem32Only();

// The procedure `name` of `dll` as System32 holds it; nullptr where that DLL or the
// procedure is missing, and nothing is loaded from anywhere else then. The DLL stays
// loaded for the rest of the run.
FARPROC System32Procedure(const wchar_t* dll, const char* name);

// System32Procedure typed as `Function` (the function's own type, e.g.
// decltype(DwmFlush)).
template <typename Function>
Function* System32Function(const wchar_t* dll, const char* name) {
  // Through void (*)(), the one function type any other converts to without a warning.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(System32Procedure(dll, name)));
}
