// Whether a screen reader is on, as the session bus tells it. Only names are asked after,
// with auto-start off: a desktop without an accessibility bus starts none for the game.
// All of it on a thread of its own: connecting to a bus that does not answer blocks for as
// long as it does not.
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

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

// True when the properties of org.a11y.Status at `properties` (a{sv}) say that a screen
// reader, or any assistive program, is on.
bool PropertiesSayOn(DBusMessageIter* properties) {
  bool on = false;
  if (dbus_message_iter_get_arg_type(properties) == DBUS_TYPE_ARRAY) {
    DBusMessageIter entry;
    for (dbus_message_iter_recurse(properties, &entry);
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
  return on;
}

// True when the accessibility bus says a screen reader, or any assistive program, is on.
bool StatusSaysOn(DBusConnection* bus) {
  DBusMessage* reply = Call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                            "GetAll", "org.a11y.Status");
  if (!reply) return false;
  DBusMessageIter properties;
  const bool on = dbus_message_iter_init(reply, &properties) && PropertiesSayOn(&properties);
  dbus_message_unref(reply);
  return on;
}

// True when `message` is the accessibility bus's launcher telling that org.a11y.Status
// changed to say that a reader is on (what the desktop's setting does).
bool SignalSaysOn(DBusMessage* message) {
  if (!dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged"))
    return false;
  DBusMessageIter arguments;
  if (!dbus_message_iter_init(message, &arguments) ||
      dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_STRING)
    return false;
  const char* interface = nullptr;
  dbus_message_iter_get_basic(&arguments, &interface);
  return std::strcmp(interface, "org.a11y.Status") == 0 && dbus_message_iter_next(&arguments) &&
         PropertiesSayOn(&arguments);
}

constexpr const char* kStatusChanges =
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/a11y/bus',arg0='org.a11y.Status'";

}  // namespace

struct ScreenReaderWatch::Shared {
  ~Shared() {
    if (wake_fd >= 0) close(wake_fd);
  }
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::mutex lock;  // guards what follows
  std::condition_variable ended_changed;
  std::function<void()> found;
  bool look_again = true;
  bool stop = false;
  bool started = false;
  bool ended = false;

  void Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_fd, &one, sizeof one);
  }

  void Found() {
    std::function<void()> call;
    {
      std::lock_guard guard(lock);
      call = found;
    }
    if (call) call();
  }

  // Whether to look again now; false once stopping.
  bool TakeLook(bool& look) {
    std::lock_guard guard(lock);
    look = look_again;
    look_again = false;
    return !stop;
  }

  void Watch(DBusConnection* bus) {
    const int bus_fd = [&] {
      int fd = -1;
      return dbus_connection_get_unix_fd(bus, &fd) ? fd : -1;
    }();
    bool look = false;
    while (bus_fd >= 0 && TakeLook(look)) {
      if (look && AccessibilityBusRuns(bus) && StatusSaysOn(bus)) Found();
      if (!dbus_connection_read_write(bus, 0)) return;  // the bus went away
      while (DBusMessage* message = dbus_connection_pop_message(bus)) {
        const bool on = SignalSaysOn(message);
        dbus_message_unref(message);
        if (on) Found();
      }
      if (dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS) continue;
      pollfd sources[] = {{bus_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      poll(sources, 2, -1);
      std::uint64_t count;
      [[maybe_unused]] const ssize_t taken = read(wake_fd, &count, sizeof count);
    }
  }

  void Run() {
    // Without an address libdbus would launch a bus of its own.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      DBusError error;
      dbus_error_init(&error);
      DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
      dbus_error_free(&error);
      if (bus) {
        // A bus that goes away must not take the game with it.
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
        dbus_bus_add_match(bus, kStatusChanges, nullptr);
        Watch(bus);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
      }
    }
    std::lock_guard guard(lock);
    ended = true;
    ended_changed.notify_all();
  }
};

ScreenReaderWatch::ScreenReaderWatch() : shared_(std::make_shared<Shared>()) {}

ScreenReaderWatch::~ScreenReaderWatch() {
  Stop(std::chrono::milliseconds(0));
}

bool ScreenReaderWatch::Start(std::function<void()> found) {
  // A window opened again watches anew; a thread left running keeps the state it had.
  if (shared_->started) shared_ = std::make_shared<Shared>();
  if (shared_->wake_fd < 0) return false;
  {
    std::lock_guard guard(shared_->lock);
    shared_->found = std::move(found);
  }
  try {
    // The thread holds the shared state: one left running on a bus that does not answer
    // outlives this object.
    std::thread([shared = shared_] { shared->Run(); }).detach();
  } catch (const std::system_error&) {
    std::lock_guard guard(shared_->lock);
    shared_->found = nullptr;
    return false;
  }
  std::lock_guard guard(shared_->lock);
  shared_->started = true;
  return true;
}

void ScreenReaderWatch::LookAgain() {
  {
    std::lock_guard guard(shared_->lock);
    shared_->look_again = true;
  }
  shared_->Wake();
}

bool ScreenReaderWatch::Stop(std::chrono::milliseconds patience) {
  std::unique_lock guard(shared_->lock);
  shared_->found = nullptr;
  shared_->stop = true;
  shared_->Wake();
  if (!shared_->started) return true;
  return shared_->ended_changed.wait_for(guard, patience, [this] { return shared_->ended; });
}
