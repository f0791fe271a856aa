#include "atomic_file.h"

#include "input_error.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

Atomic_file::Atomic_file(const std::string& path)
    : path_(path), temp_path_(path + ".tmp." + std::to_string(::getpid())) {
  out_.open(temp_path_, std::ios::binary | std::ios::trunc);
  if (!out_) throw Input_error(path_, 0, std::string("cannot create: ") + std::strerror(errno));
}

Atomic_file::~Atomic_file() {
  if (committed_) return;
  out_.close();
  std::remove(temp_path_.c_str());
}

void Atomic_file::commit() {
  out_.flush();
  const bool written = static_cast<bool>(out_);
  out_.close();
  if (!written || out_.fail()) throw Input_error(path_, 0, "write failed");
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0)
    throw Input_error(path_, 0, std::string("cannot rename into place: ") + std::strerror(errno));
  committed_ = true;
}
