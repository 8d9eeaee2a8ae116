// Whether a screen reader is on, as the session bus tells it. Only names are asked after,
// with auto-start off: a desktop without an accessibility bus starts none for the game.
#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>

#include "display/platform/screen_reader.h"

namespace {

// Long enough for a busy bus, short enough for the window's thread, which asks.
constexpr int kReplyMilliseconds = 500;

// Calls a method that takes one string, with auto-start off. The reply, or nullptr.
DBusMessage* Call(DBusConnection* bus, const char* destination, const char* path,
                  const char* interface, const char* method, const char* argument) {
  DBusMessage* call = dbus_message_new_method_call(destination, path, interface, method);
  if (!call) return nullptr;
  dbus_message_set_auto_start(call, FALSE);
  DBusMessage* reply = nullptr;
  if (dbus_message_append_args(call, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID)) {
    DBusError error;
    dbus_error_init(&error);
    reply = dbus_connection_send_with_reply_and_block(bus, call, kReplyMilliseconds, &error);
    dbus_error_free(&error);
  }
  dbus_message_unref(call);
  return reply;
}

bool AccessibilityBusRuns(DBusConnection* bus) {
  DBusMessage* reply = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameHasOwner", "org.a11y.Bus");
  if (!reply) return false;
  dbus_bool_t owned = FALSE;
  DBusError error;
  dbus_error_init(&error);
  if (!dbus_message_get_args(reply, &error, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID))
    owned = FALSE;
  dbus_error_free(&error);
  dbus_message_unref(reply);
  return owned;
}

// True when the accessibility bus says a screen reader, or any assistive program, is on.
bool StatusSaysOn(DBusConnection* bus) {
  DBusMessage* reply = Call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                            "GetAll", "org.a11y.Status");
  if (!reply) return false;
  bool on = false;
  DBusMessageIter properties;
  if (dbus_message_iter_init(reply, &properties) &&
      dbus_message_iter_get_arg_type(&properties) == DBUS_TYPE_ARRAY) {
    DBusMessageIter entry;
    for (dbus_message_iter_recurse(&properties, &entry);
         dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
      DBusMessageIter field, variant;
      dbus_message_iter_recurse(&entry, &field);
      if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_STRING) continue;
      const char* key = nullptr;
      dbus_message_iter_get_basic(&field, &key);
      if (!dbus_message_iter_next(&field) ||
          dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_VARIANT)
        continue;
      dbus_message_iter_recurse(&field, &variant);
      if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) continue;
      dbus_bool_t value = FALSE;
      dbus_message_iter_get_basic(&variant, &value);
      // Some readers set only one of the two.
      if (value &&
          (std::strcmp(key, "IsEnabled") == 0 || std::strcmp(key, "ScreenReaderEnabled") == 0))
        on = true;
    }
  }
  dbus_message_unref(reply);
  return on;
}

}  // namespace

bool ScreenReaderIsOn() {
  // Without an address libdbus would launch a bus of its own.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  dbus_error_free(&error);
  if (!bus) return false;
  // A bus that goes away must not take the game with it.
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  const bool on = AccessibilityBusRuns(bus) && StatusSaysOn(bus);
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return on;
}
