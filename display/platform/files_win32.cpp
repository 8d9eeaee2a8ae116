#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "display/platform/files.h"

namespace {

// The names the game opens are its own, in the program's code page.
std::wstring Wide(const std::string& name) {
  const int length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), length);
  return wide;
}

}  // namespace

bool ReadRegularFile(const std::string& name, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  // CreateFile never waits: a pipe without a free end fails at once, and a folder cannot
  // be opened this way.
  const HANDLE file =
      CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return false;
  }
  bytes.clear();
  std::uint8_t chunk[1 << 16];
  DWORD got = 0;
  while (bytes.size() < limit && ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  CloseHandle(file);
  if (bytes.size() > limit) bytes.resize(limit);
  return true;
}

std::FILE* OpenForAppending(const char* name) {
  const HANDLE file = CreateFileW(Wide(name).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // A pipe's end takes what it can at once: a reader that stops reading costs records.
  if (GetFileType(file) == FILE_TYPE_PIPE) {
    DWORD mode = PIPE_NOWAIT;
    SetNamedPipeHandleState(file, &mode, nullptr, nullptr);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "ab");
  if (!stream) _close(fd);
  return stream;
}
