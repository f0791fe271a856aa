#pragma once
// Progress lines on stderr, only once a run has taken more than a second.

#include <chrono>
#include <string>

class Progress {
 public:
  explicit Progress(std::string task)
      : task_(std::move(task)), start_(std::chrono::steady_clock::now()) {}
  void report(std::size_t done, std::size_t total, const std::string& what);

 private:
  std::string task_;
  std::chrono::steady_clock::time_point start_;
};
