// Files opened without ever blocking, whatever the name stands for: one file of these per
// system (files_posix.cpp, files_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads the regular file `name`, `limit` bytes at the most. False when it cannot be
// opened or is no regular file (a FIFO, a device, a folder), which is never waited for.
bool ReadRegularFile(const std::string& name, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Opens `name` for binary appending (the bytes go to the end exactly as written),
// creating it when missing; nullptr when that fails. The open never blocks: a FIFO without
// a reader cannot be opened, and one with a reader stays non-blocking, so that a reader
// that stops reading costs records rather than the run. Everything else is written as a
// blocking file.
std::FILE* OpenForAppending(const char* name);
