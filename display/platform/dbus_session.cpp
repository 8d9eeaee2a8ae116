/*
 * Turns the value of XDG_RUNTIME_DIR into a session bus address. It checks that the entry named
 * bus is a socket, then writes its path after unix:path=, escaping every byte outside the plain
 * set.
 */
#include "display/platform/dbus_session.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

// Bytes a D-Bus address carries as they are; every other byte goes as %XX.
bool Plain(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
}

}  // namespace

std::string SessionBusAddressIn(const char* runtime_dir) {
  // A missing or relative directory gives no path that can be trusted to name the socket, so it
  // means no bus.
  if (!runtime_dir || runtime_dir[0] != '/') return "disabled:";
  const std::string socket = std::string(runtime_dir) + "/bus";
  struct stat found {};
  if (stat(socket.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode)) return "disabled:";
  std::string address = "unix:path=";
  for (const char c : socket) {
    const auto byte = static_cast<unsigned char>(c);
    if (Plain(byte)) {
      address += c;
    } else {
      char escaped[4];
      // Four bytes hold '%', two lowercase hex digits and the terminator: a space, byte 0x20,
      // becomes %20.
      std::snprintf(escaped, sizeof escaped, "%%%02x", byte);
      address += escaped;
    }
  }
  return address;
}
