/*
 * These are the POSIX forms of the two openers. Both open with O_NONBLOCK so that the open itself
 * never waits on a FIFO. Each then asks fstat what was really opened before it reads the file or
 * gives it to stdio.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display/platform/files.h"

bool ReadRegularFile(const std::string& name, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  bytes.clear();
  // The file is read in 64 KiB chunks, so the last chunk may pass limit; the resize below trims it
  // back.
  std::uint8_t chunk[1 << 16];
  while (bytes.size() < limit) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // A result of 0 is end of file and -1 is an error; either one keeps the bytes read so far, and
    // the call still returns true.
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  close(fd);
  if (bytes.size() > limit) bytes.resize(limit);
  return true;
}

std::FILE* OpenForAppending(const char* name) {
  const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) == 0 && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
    // Regular files and devices go back to blocking writes, so no record is dropped. FIFOs and
    // sockets stay non-blocking.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  std::FILE* file = fdopen(fd, "ab");
  // When fdopen fails, nothing owns the descriptor, so it is closed here.
  if (!file) close(fd);
  return file;
}
