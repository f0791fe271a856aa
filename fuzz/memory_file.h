#pragma once
// The tools' readers take file names; this gives them one whose contents live in memory.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

class Memory_file {
 public:
  Memory_file()
      : fd_(memfd_create("fuzz_input", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
  ~Memory_file() {
    if (fd_ >= 0) close(fd_);
  }
  Memory_file(const Memory_file&) = delete;
  Memory_file& operator=(const Memory_file&) = delete;

  // Replaces the contents; the path then names exactly these bytes.
  const std::string& hold(const uint8_t* data, size_t size) {
    if (fd_ < 0 || ftruncate(fd_, 0) != 0 ||
        pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
      std::perror("memory file");
      std::abort();
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};
