// The screen reader's bridge is a module of its own, loaded only when a screen reader is
// on: without one, none of its libraries (GLib, ATK, the AT-SPI bridge) is loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "display/platform/screen_reader.h"

namespace {

std::mutex module_lock;
std::string module_path;  // guarded by module_lock; empty: beside the program

std::string BesideTheProgram() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + ZW_SCREEN_READER_MODULE;
}

}  // namespace

void UseScreenReaderModule(const std::string& path) {
  std::lock_guard guard(module_lock);
  module_path = path;
}

std::unique_ptr<ScreenReaderBridge> StartScreenReaderBridge(const std::string& title,
                                                            const ScreenWords& shown) {
  std::string path;
  {
    std::lock_guard guard(module_lock);
    path = module_path.empty() ? BesideTheProgram() : module_path;
  }
  // Never unloaded: the types it registers with GLib live as long as the process.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  const auto start = reinterpret_cast<decltype(&zw_start_screen_reader_bridge)>(
      dlsym(module, "zw_start_screen_reader_bridge"));
  if (!start) return nullptr;
  return std::unique_ptr<ScreenReaderBridge>(start(title.c_str(), &shown));
}
