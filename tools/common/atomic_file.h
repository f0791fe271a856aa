#pragma once
// An output file that appears under its name only when complete: written to a
// temporary sibling and renamed by commit(); dropped without commit it is removed.

#include <fstream>
#include <string>

class Atomic_file {
 public:
  // Throws Input_error (line 0) when the temporary file cannot be created.
  explicit Atomic_file(const std::string& path);
  ~Atomic_file();
  Atomic_file(const Atomic_file&) = delete;
  Atomic_file& operator=(const Atomic_file&) = delete;

  std::ostream& stream() { return out_; }
  // Flushes, checks and renames; throws Input_error when any of it fails.
  void commit();

 private:
  std::string path_;
  std::string temp_path_;
  std::ofstream out_;
  bool committed_ = false;
};
