#include "records/game_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "display/display_errors.h"
#include "game/game_state.h"

namespace {

// Open files by file number (1 to 254); the log is the program's only file.
std::array<std::FILE*, 255> open_files{};
char log_buffer[LogBufferBytes];

std::FILE* LogStream() {
  return Game.LogFile ? open_files[Game.LogFile] : nullptr;
}

void Append(std::string_view bytes) {
  if (std::FILE* file = LogStream()) std::fwrite(bytes.data(), 1, bytes.size(), file);
}

// Opens `name` for binary appending (the bytes go to the end exactly as formatted),
// creating it when missing. The open never blocks: a FIFO without a reader cannot be
// opened, and one with a reader stays non-blocking, so that a reader that stops reading
// costs records rather than the run. Everything else is written as a blocking file.
std::FILE* OpenForAppending(const char* name) {
  const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) == 0 && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  std::FILE* file = fdopen(fd, "ab");
  if (!file) close(fd);
  return file;
}

}  // namespace

int OpenLog() {
  int number = 1;
  while (number < 255 && open_files[number]) ++number;
  if (number == 255) return FileNotFound;
  std::FILE* file = OpenForAppending(LogFileName);
  if (!file) return FileNotFound;
  std::setvbuf(file, log_buffer, _IOFBF, sizeof log_buffer);
  open_files[number] = file;
  Game.LogFile = static_cast<std::uint8_t>(number);
  return 0;
}

void LogText(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 4);
  line += '"';
  line += text;
  line += "\"\r\n";
  Append(line);
}

void LogByte(std::uint8_t value, bool line_end) {
  Append(std::to_string(value) + (line_end ? "\r\n" : ","));
}

void LogBoardRows() {
  for (int y = 0; y < 3; ++y) {
    LogByte(Game.Board[0][y], false);
    LogByte(Game.Board[1][y], false);
    LogByte(Game.Board[2][y], true);
  }
}

void WriteBoardToLog() {
  LogText("---");
  LogBoardRows();
  LogText("---");
}

void WriteResetRecord() {
  LogText("---");
  LogBoardRows();
  LogText("--- RESET ---");
}

void FlushLog() {
  if (std::FILE* file = LogStream()) std::fflush(file);
}

void CloseLog() {
  if (std::FILE* file = LogStream()) {
    std::fclose(file);
    open_files[Game.LogFile] = nullptr;
    Game.LogFile = 0;
  }
}
