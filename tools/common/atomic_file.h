#pragma once
// An output file of the tools. A regular file (or a name not yet taken) appears under its
// name only when complete: it is written to an exclusively created temporary file in the
// same folder, with the existing file's mode, and renamed into place by commit(). Anything
// else (a device such as /dev/null, a FIFO, a symbolic link, /dev/stdout) is written in
// place, since renaming onto it would replace it. A folder is refused. Dropped without
// commit, or when SIGINT, SIGTERM or SIGHUP ends the program, the temporary file is removed.
//
// Open every output before the work starts, so that a bad name fails early, and commit
// several outputs of one run with commit_all, so that they are all written or none is.

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

class Fd_buf;

class Atomic_file {
 public:
  // Throws Input_error (line 0) when the output cannot be opened.
  explicit Atomic_file(const std::string& path);
  ~Atomic_file();
  Atomic_file(const Atomic_file&) = delete;
  Atomic_file& operator=(const Atomic_file&) = delete;

  std::ostream& stream() { return out_; }
  // Flushes, checks and renames; throws Input_error when any of it fails.
  void commit();

  const std::string& path() const { return path_; }
  // True when the output is renamed into place, false when it is written in place.
  bool replaces() const { return replace_; }

 private:
  friend void commit_all(std::initializer_list<Atomic_file*> files);
  void finish();   // flush and close; throws Input_error
  void publish();  // rename into place; throws Input_error

  std::string path_;
  std::string temp_path_;  // empty when written in place
  bool replace_ = false;
  int fd_ = -1;
  int slot_ = -1;  // in the table of temporary files removed on a signal
  std::unique_ptr<Fd_buf> buf_;
  std::ostream out_;
  bool committed_ = false;
};

// Commits the files in order, but only once all of them have been written and closed
// without error: a failed write to any leaves every file that is renamed into place as it
// was. Null entries are skipped. Throws Input_error naming the failing file.
void commit_all(std::initializer_list<Atomic_file*> files);
