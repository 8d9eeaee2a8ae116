// Where the game finds the session bus when the environment does not name one.
#include "display/platform/dbus_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fresh_folder.h"

namespace {

namespace fs = std::filesystem;

// A listening socket at `path`, as a bus daemon keeps one; closed with the test.
class BusSocket {
 public:
  explicit BusSocket(const fs::path& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BusSocket() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(SessionBusTest, OnlyASocketNamedBusInTheRuntimeFolderIsTakenForTheBus) {
  FreshFolder folder("zw_bus");
  const fs::path root = folder.path();
  for (const char* name : {"with socket", "with file", "with folder", "empty", "ü%,=;"}) {
    fs::create_directories(root / name);
  }
  BusSocket plain(root / "with socket" / "bus"), odd(root / "ü%,=;" / "bus");
  ASSERT_TRUE(plain.bound() && odd.bound());
  std::ofstream(root / "with file" / "bus") << "not a socket";
  fs::create_directories(root / "with folder" / "bus");

  struct Case {
    std::string runtime_dir;
    std::string address;
  };
  const std::string base = root.string();
  const Case cases[] = {
      {base + "/with socket", "unix:path=" + base + "/with%20socket/bus"},
      // Bytes outside the plain ones are escaped, the UTF-8 of "ü" byte by byte.
      {base + "/ü%,=;", "unix:path=" + base + "/%c3%bc%25%2c%3d%3b/bus"},
      {base + "/with file", "disabled:"},
      {base + "/with folder", "disabled:"},
      {base + "/empty", "disabled:"},
      {base + "/missing", "disabled:"},
      {"", "disabled:"},
      {"relative/with socket", "disabled:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SessionBusAddressIn(c.runtime_dir.c_str()), c.address) << c.runtime_dir;
  }
  EXPECT_EQ(SessionBusAddressIn(nullptr), "disabled:");
}

}  // namespace
