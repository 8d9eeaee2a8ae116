// Where the desktop's session bus is, when the environment does not say: libdbus and a
// systemd user session agree on $XDG_RUNTIME_DIR/bus. Knows D-Bus addresses, not libdbus.
#pragma once

#include <string>

// The address of the session bus found in `runtime_dir` (the value of XDG_RUNTIME_DIR, or
// null): "unix:path=" and the socket `runtime_dir`/bus, escaped as D-Bus addresses are,
// when that is a socket; otherwise "disabled:", an address that leads nowhere, so that
// libdbus starts no bus of its own.
std::string SessionBusAddressIn(const char* runtime_dir);
