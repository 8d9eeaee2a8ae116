// A test that runs in a fresh folder of its own, as the game runs in its working
// directory; the folder and everything in it go when the test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

class FreshFolder {
 public:
  explicit FreshFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~FreshFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_ = std::filesystem::current_path();
  std::filesystem::path path_;
};
