#include "platform/posix/posix_output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/errors.h"
#include "platform/posix/host_directory.h"

namespace catlog {

namespace {

// How much of a temporary is written between starts of its writeback.
constexpr size_t writeback_step = size_t{16} << 20;

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where a path leads once its symbolic links are followed, hop by hop, so
// that a link stays and the file it finally names is the one replaced. A
// link of the kernel's (is_kernel_link) is not read: its text may name
// another file than the one it leads to, so the kernel alone follows it, and
// what it leads to already belongs to an open descriptor.
struct target {
  std::string path;
  bool kernel_link = false;
};

target follow_links(std::string path) {
  target t;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (is_kernel_link(path.c_str())) {
      t.kernel_link = true;
      break;
    }
    std::array<char, PATH_MAX> buffer;
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) break;
    std::string to(buffer.data(), static_cast<size_t>(n));
    path = to.front() == '/' ? to : directory_of(path) + "/" + to;
  }
  t.path = std::move(path);
  return t;
}

// Named temporaries that a signal must not leave behind. A signal handler
// may only make async-signal-safe calls, so the paths sit in fixed slots.
enum slot_state : int { slot_free, slot_claimed, slot_armed };
struct temp_slot {
  std::atomic<int> state{slot_free};
  char path[PATH_MAX];
};
std::array<temp_slot, 8> temp_slots;

extern "C" void remove_temporaries_and_die(int signal_number) {
  for (temp_slot& slot : temp_slots) {
    if (slot.state.load() == slot_armed) ::unlink(slot.path);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install_signal_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old;
      // A signal the caller chose to ignore (nohup) stays ignored.
      if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = remove_temporaries_and_die;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal_number, &action, nullptr);
    }
  });
}

// The slot that now holds `path`, or -1 when all are taken (the temporary is
// then only removed on a normal exit).
int remember_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  install_signal_handlers();
  for (size_t i = 0; i < temp_slots.size(); ++i) {
    int expected = slot_free;
    if (temp_slots[i].state.compare_exchange_strong(expected, slot_claimed)) {
      std::memcpy(temp_slots[i].path, path.c_str(), path.size() + 1);
      temp_slots[i].state.store(slot_armed);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void forget_temporary(int slot) {
  if (slot >= 0) temp_slots[static_cast<size_t>(slot)].state.store(slot_free);
}

std::string random_temp_name(const std::string& dir) {
  static std::mutex lock;
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard<std::mutex> hold(lock);
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = dir + "/.catlog-";
  uint64_t bits = random();
  for (int i = 0; i < 10; ++i, bits /= 36) name += digits[bits % 36];
  return name;
}

// Opens a file to write it in place: a device, a FIFO, a socket, or what a
// kernel link leads to. A FIFO nobody reads fails at once (ENXIO) rather
// than waiting for a reader. A regular file met here is another descriptor's
// (a shell's "> out" or ">> log" behind /dev/stdout): the list continues it
// at its end, as a write to that descriptor would, and never cuts it short.
int open_in_place(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fd;
  int flags = ::fcntl(fd, F_GETFL) & ~O_NONBLOCK;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) flags |= O_APPEND;
  ::fcntl(fd, F_SETFL, flags);
  return fd;
}

mode_t mode_for_new_file() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A named temporary in `dir`, remembered for the signal handlers; -1 with
// errno set when it cannot be made.
int open_named_temporary(const std::string& dir, std::string& temp, int& slot) {
  temp = dir + "/.catlog-XXXXXX";
  // No signal may come between the file's making and its remembering.
  sigset_t blocked;
  sigset_t old;
  sigemptyset(&blocked);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, signal_number);
  install_signal_handlers();
  ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
  const int fd = ::mkstemp(temp.data());
  const int failed = errno;
  if (fd >= 0) slot = remember_temporary(temp);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = failed;
  if (fd < 0) temp.clear();
  return fd;
}

// The new file carries the permissions an ordinary create would give it, or
// those and, where allowed, the owner of the file it replaces.
void take_over_attributes(int fd, mode_t mode, const struct stat* older) {
  ::fchmod(fd, mode);
  if (older && (older->st_uid != ::geteuid() || older->st_gid != ::getegid())) {
    if (::fchown(fd, older->st_uid, older->st_gid) != 0) {
      // Not allowed: the new list is the user's own, as a new file would be.
    }
  }
}

}  // namespace

result<std::unique_ptr<posix_output_file>> posix_output_file::create(const std::string& host_path,
                                                                     temporaries kind) {
  const target where = follow_links(host_path);
  struct stat st;
  const bool exists = ::stat(where.path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return status(EISDIR, "create");
  if (where.kernel_link || (exists && !S_ISREG(st.st_mode))) return create_in_place(where.path);
  // A list the user may not write stays as it is, as it would for a plain
  // open, even where its folder would take a new file.
  if (exists && ::faccessat(AT_FDCWD, where.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return status(errno, "create");
  }
  return create_temporary(where.path, exists ? &st : nullptr, kind);
}

result<std::unique_ptr<posix_output_file>> posix_output_file::create_in_place(
    const std::string& path) {
  const int fd = open_in_place(path);
  if (fd < 0) return status(errno, "create");
  return std::unique_ptr<posix_output_file>(new posix_output_file(fd, path, {}, -1));
}

result<std::unique_ptr<posix_output_file>> posix_output_file::create_temporary(
    const std::string& path, const struct stat* older, temporaries kind) {
  const std::string dir = directory_of(path);
  const mode_t mode = older ? (older->st_mode & 07777) : mode_for_new_file();
  int fd = -1;
  std::string temp;
  int slot = -1;
  if (kind == temporaries::unnamed) fd = open_unnamed_file(dir.c_str(), mode);
  if (fd < 0 && (kind == temporaries::named || errno == EOPNOTSUPP)) {
    fd = open_named_temporary(dir, temp, slot);
  }
  if (fd < 0) {
    int error = errno;
    // Written in place, a list whose writing fails would be left cut short:
    // the older one stays instead, and the error says why.
    if (older && (error == EACCES || error == EPERM)) error = error_no_temporary(error);
    return status(error, "create");
  }
  take_over_attributes(fd, mode, older);
  auto file =
      std::unique_ptr<posix_output_file>(new posix_output_file(fd, path, std::move(temp), slot));
  file->unnamed_ = file->temp_path_.empty();
  return file;
}

posix_output_file::~posix_output_file() { abandon(); }

void posix_output_file::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  forget_temporary(slot_);
  slot_ = -1;
  unnamed_ = false;
}

bool posix_output_file::write(const char* data, size_t size, int& error) {
  if (fd_ < 0) {
    error = EBADF;
    return false;
  }
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    unsent_ += static_cast<size_t>(n);
  }
  // A temporary is written to disk as it grows, rather than all at once when
  // it replaces the older file (host_directory.h).
  if (unsent_ >= writeback_step && (unnamed_ || !temp_path_.empty())) {
    start_writeback(fd_);
    unsent_ = 0;
  }
  return true;
}

status posix_output_file::commit() {
  if (fd_ < 0) return status(EBADF, "write");
  if (unnamed_ && !name_temporary()) {
    const int failed = errno;
    abandon();
    return status(failed, "write");
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int failed = errno;
    abandon();
    return status(failed, "write");
  }
  if (!temp_path_.empty() && ::rename(temp_path_.c_str(), host_path_.c_str()) != 0) {
    const int failed = errno;
    abandon();
    return status(failed, "write");
  }
  temp_path_.clear();
  forget_temporary(slot_);
  slot_ = -1;
  return status();
}

// The unnamed temporary gets a name only now, for the rename in commit().
bool posix_output_file::name_temporary() {
  for (int tries = 0; temp_path_.empty(); ++tries) {
    std::string name = random_temp_name(directory_of(host_path_));
    // Remembered before it exists, so that no moment leaves it unguarded.
    slot_ = remember_temporary(name);
    if (name_unnamed_file(fd_, name.c_str())) {
      temp_path_ = std::move(name);
    } else {
      const int failed = errno;
      forget_temporary(slot_);
      slot_ = -1;
      errno = failed;
      if (failed != EEXIST || tries == 8) return false;
    }
  }
  return true;
}

}  // namespace catlog
