#include "atomic_file.h"

#include "input_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <streambuf>
#include <vector>

// An output stream buffer over a file descriptor, so the temporary file written is the one
// created exclusively (reopening it by name could open a file planted in its place).
class Fd_buf : public std::streambuf {
 public:
  explicit Fd_buf(int fd) : fd_(fd), buffer_(kSize) {
    setp(buffer_.data(), buffer_.data() + kSize);
  }
  int error() const { return error_; }

 protected:
  int overflow(int c) override {
    if (drain() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain(); }

 private:
  static constexpr std::size_t kSize = 1 << 16;

  int drain() {
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return -1;
      }
      p += n;
    }
    setp(buffer_.data(), buffer_.data() + kSize);
    return 0;
  }

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

namespace {

// Temporary files removed by the signal handler. Fixed storage, since the handler may only
// call async-signal-safe functions.
constexpr int kSlots = 16;
constexpr std::size_t kMaxPath = 4096;
struct Slot {
  std::atomic<bool> used{false};
  char path[kMaxPath] = {};
};
std::array<Slot, kSlots> g_slots;
constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporaries_and_reraise(int signal) {
  for (Slot& slot : g_slots)
    if (slot.used.load()) ::unlink(slot.path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void install_handlers() {
  static const bool installed = [] {
    for (int s : kSignals) {
      struct sigaction old {};
      // A signal the caller ignores (nohup) stays ignored.
      if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = remove_temporaries_and_reraise;
      sigemptyset(&action.sa_mask);
      for (int other : kSignals) sigaddset(&action.sa_mask, other);
      ::sigaction(s, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// Blocks the handled signals for a scope, so that a file is never created without being in
// the table, nor in the table without being ours.
class Signals_blocked {
 public:
  Signals_blocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~Signals_blocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  Signals_blocked(const Signals_blocked&) = delete;
  Signals_blocked& operator=(const Signals_blocked&) = delete;

 private:
  sigset_t old_;
};

int take_slot(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[static_cast<std::size_t>(i)];
    bool expected = false;
    if (slot.used.load() || !slot.used.compare_exchange_strong(expected, true)) continue;
    // Marked used before the name is complete: the handler runs only while signals are
    // unblocked, and they are blocked here.
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    return i;
  }
  return -1;
}

void release_slot(int slot) {
  if (slot >= 0) g_slots[static_cast<std::size_t>(slot)].used.store(false);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A short name, so that it fits wherever the target's name does.
std::string random_name(const std::string& folder, const char* kind) {
  static std::mt19937_64 engine{std::random_device{}() ^
                                (static_cast<std::uint64_t>(::getpid()) << 32)};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = folder + "/.";
  for (int i = 0; i < 12; ++i) name += kAlphabet[engine() % (sizeof kAlphabet - 1)];
  return name + kind;
}

std::string error_text(int error) { return std::strerror(error); }

// Creates a new file next to the target, never following a link planted at its name.
// Returns the descriptor and sets path and slot; -1 with errno set on failure.
int create_exclusive(const std::string& folder, const char* kind, mode_t mode, std::string& path,
                     int& slot) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    path = random_name(folder, kind);
    const Signals_blocked blocked;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      slot = take_slot(path);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

Atomic_file::Atomic_file(const std::string& path) : path_(path), out_(nullptr) {
  if (path.empty()) throw Input_error("<output>", 0, "empty file name");
  install_handlers();
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) throw Input_error(path, 0, "cannot create: " + error_text(errno));
  if (exists && S_ISDIR(st.st_mode)) throw Input_error(path, 0, "is a directory, not a file");
  replace_ = !exists || S_ISREG(st.st_mode);
  if (replace_) {
    constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file
    fd_ = create_exclusive(folder_of(path), ".tmp", kNewFileMode, temp_path_, slot_);
    if (fd_ < 0) throw Input_error(path, 0, "cannot create: " + error_text(errno));
    if (exists) {
      // Owner first: changing it may clear the set-id bits the mode then restores. Only
      // root may give a file away; anyone else's replacement is theirs.
      if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        // not root: nothing to do
      }
      if (::fchmod(fd_, st.st_mode & 07777) != 0) {
        // cannot fail on a file just created by the caller
      }
    }
  } else {
    // O_CREAT for a link whose target does not exist yet; a folder behind a link fails here.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int error = errno;
      throw Input_error(path, 0,
                        error == EISDIR ? std::string("is a directory, not a file")
                                        : "cannot open for writing: " + error_text(error));
    }
  }
  buf_ = std::make_unique<Fd_buf>(fd_);
  out_.rdbuf(buf_.get());
}

Atomic_file::~Atomic_file() {
  out_.rdbuf(nullptr);
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && replace_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
  release_slot(slot_);
}

void Atomic_file::finish() {
  if (fd_ < 0) return;
  out_.flush();
  const int write_error = buf_->error();
  const bool written = static_cast<bool>(out_);
  const int fd = fd_;
  fd_ = -1;
  const int closed = ::close(fd);
  const int close_error = errno;
  if (!written)
    throw Input_error(path_, 0, "write failed: " + error_text(write_error ? write_error : EIO));
  if (closed != 0) throw Input_error(path_, 0, "write failed: " + error_text(close_error));
}

void Atomic_file::publish() {
  if (replace_ && ::rename(temp_path_.c_str(), path_.c_str()) != 0)
    throw Input_error(path_, 0, "cannot rename into place: " + error_text(errno));
  committed_ = true;
  release_slot(slot_);
  slot_ = -1;
}

void Atomic_file::commit() {
  finish();
  publish();
}

void commit_all(std::initializer_list<Atomic_file*> files) {
  for (Atomic_file* f : files)
    if (f) f->finish();
  // The earlier files keep a link to what they replace until the last one is in place, so a
  // failed rename puts them back.
  struct Backup {
    Atomic_file* file = nullptr;
    bool existed = false;
    std::string path;  // empty when there is no link to put back
    int slot = -1;
  };
  std::vector<Backup> backups;
  backups.reserve(files.size());
  for (Atomic_file* f : files) {
    if (!f) continue;
    Backup backup;
    backup.file = f;
    struct stat st {};
    backup.existed = f->replaces() && ::lstat(f->path().c_str(), &st) == 0;
    constexpr int kAttempts = 100;
    for (int attempt = 0; backup.existed && files.size() > 1 && attempt < kAttempts; ++attempt) {
      backup.path = random_name(folder_of(f->path()), ".old");
      const Signals_blocked blocked;
      if (::link(f->path().c_str(), backup.path.c_str()) == 0) {
        backup.slot = take_slot(backup.path);
        break;
      }
      const int error = errno;
      backup.path.clear();
      if (error != EEXIST) break;
    }
    backups.push_back(std::move(backup));
  }
  const auto drop_backups = [&] {
    for (const Backup& b : backups) {
      if (!b.path.empty()) ::unlink(b.path.c_str());
      release_slot(b.slot);
    }
  };
  std::size_t published = 0;
  try {
    for (; published < backups.size(); ++published) backups[published].file->publish();
  } catch (...) {
    for (std::size_t i = 0; i < published; ++i) {
      const Backup& b = backups[i];
      if (!b.file->replaces()) continue;
      if (!b.existed)
        ::unlink(b.file->path().c_str());
      else if (!b.path.empty() && ::rename(b.path.c_str(), b.file->path().c_str()) == 0)
        backups[i].path.clear();  // the link is the file again
    }
    drop_backups();
    throw;
  }
  drop_backups();
}
