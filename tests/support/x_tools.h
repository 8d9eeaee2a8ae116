// Small helpers for tests that look at a real window on the X display.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// Runs a shell command and returns what it printed on standard output.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      out.append(buffer.data(), got);
    pclose(pipe);
  }
  return out;
}

// The id of the first window whose name starts with `name`, or "" after a few seconds.
inline std::string FindWindow(const std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string id =
        Shell("xdotool search --onlyvisible --name '^" + name + "' 2>/dev/null | head -n1");
    if (!id.empty()) return id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

// The window's pixels as 0x00RRGGBB, read from the X server, row by row.
inline std::string CaptureRgb(const std::string& window) {
  return Shell("xwd -silent -id " + window + " | convert xwd:- -depth 8 rgb:-");
}

// An Xvfb of the test's own, for tests that end the display under a window.
class PrivateXServer {
 public:
  PrivateXServer() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // A group of its own: a test may freeze this server, and nothing else may thaw it.
      setpgid(0, 0);
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      // -noreset: a server whose last client leaves would start over and forget modes
      // that a test gave it.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The server writes its number, then a line end: read both, since it gives up when
    // the pipe is closed before the line end.
    std::string number;
    char c;
    pollfd wait{ready[0], POLLIN, 0};
    while (poll(&wait, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    if (!number.empty()) display_ = ":" + number;
    close(ready[0]);
  }
  ~PrivateXServer() { End(); }

  // ":N", or "" when the server did not start.
  const std::string& display() const { return display_; }

  // Stops the server, as a machine that stalls would, and lets it run again.
  void Freeze() { kill(pid_, SIGSTOP); }
  void Thaw() { kill(pid_, SIGCONT); }

  // Kills the server, as a crash or a logout would end it.
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};
