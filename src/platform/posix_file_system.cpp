// The file system of a POSIX host behind the DOS contract of file_system.h.
//
// Every lookup goes from an open directory to the next with openat, so a
// walk needs no full-path lookups; a name that does not exist as written is
// looked for without regard to case by reading its directory once. A search
// reads its directory's names at the start into one buffer, sorts them, and
// makes one status call per entry it considers, relative to the open
// directory.
#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/dos_pattern.h"

namespace catlog {

namespace {

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// An open file descriptor that closes itself.
class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  unique_fd& operator=(unique_fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~unique_fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

using file_id = std::pair<uint64_t, uint64_t>;

file_id id_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Calls `take(name)` for every name in the directory open as `dir_fd`
// ("." and ".." included). Reads through a descriptor of its own, from the
// start, so `dir_fd` can be read again later.
template <typename Take>
bool for_each_name(int dir_fd, int& error, Take&& take) {
  int own = ::dup(dir_fd);
  if (own < 0) {
    error = errno;
    return false;
  }
  DIR* dir = ::fdopendir(own);
  if (!dir) {
    error = errno;
    ::close(own);
    return false;
  }
  ::rewinddir(dir);
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        error = errno;
        ok = false;
      }
      break;
    }
    take(entry->d_name);
  }
  ::closedir(dir);
  return ok;
}

// The name in `dir_fd` equal to `name` without regard to case; the first in
// byte order when there are several. Empty when there is none.
std::string find_folded(int dir_fd, const std::string& name) {
  std::string best;
  int ignored = 0;
  for_each_name(dir_fd, ignored, [&](const char* candidate) {
    if (equal_ignoring_case(candidate, name) &&
        (best.empty() || std::strcmp(candidate, best.c_str()) < 0)) {
      best = candidate;
    }
  });
  return best;
}

// Opens `name` in `dir_fd`: as written when it exists, else its
// case-insensitive match. `stored` receives the name used.
unique_fd open_in(int dir_fd, const std::string& name, int flags, int& error,
                  std::string* stored = nullptr) {
  if (stored) *stored = name;
  int fd = ::openat(dir_fd, name.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    std::string folded = find_folded(dir_fd, name);
    if (folded.empty()) {
      error = ENOENT;
      return unique_fd();
    }
    fd = ::openat(dir_fd, folded.c_str(), flags);
    if (stored) *stored = folded;
  }
  if (fd < 0) error = errno;
  return unique_fd(fd);
}

// A directory only passed through need not be readable, only searchable: a
// descriptor that can serve for lookups is enough. (The case-insensitive
// match below such a directory cannot read it, and finds nothing.)
unique_fd open_dir_in(int dir_fd, const std::string& name, bool must_read, int& error,
                      std::string* stored) {
  unique_fd fd = open_in(dir_fd, name, dir_flags, error, stored);
  if (!fd && error == EACCES && !must_read) {
    fd = open_in(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC, error, stored);
  }
  return fd;
}

// Opens the base of `where` and then its first `count` components. The last
// directory opened is readable when `must_read`. `path`, when given,
// receives the host path with the names as stored.
unique_fd open_dirs(const host_location& where, size_t count, bool must_read, int& error,
                    std::string* path = nullptr) {
  if (int too_long = check_name_lengths(where)) {
    error = too_long;
    return unique_fd();
  }
  const bool base_is_last = count == 0;
  unique_fd fd(::open(where.base.c_str(), dir_flags));
  if (!fd && errno == EACCES && !(must_read && base_is_last)) {
    fd.reset(::open(where.base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!fd) {
    error = errno;
    return fd;
  }
  if (path) *path = where.base;
  std::string stored;
  for (size_t i = 0; i < count; ++i) {
    fd = open_dir_in(fd.get(), where.components[i], must_read && i + 1 == count, error, &stored);
    if (!fd) return fd;
    if (path) {
      if (path->back() != '/') *path += '/';
      *path += stored;
    }
  }
  return fd;
}

uint8_t attributes_of(const struct stat& st, const char* name) {
  uint8_t attrib = 0;
  if (S_ISDIR(st.st_mode)) {
    attrib |= attr_directory;
  } else if (S_ISREG(st.st_mode)) {
    attrib |= attr_archive;
  } else {
    attrib |= attr_system;
  }
  if ((st.st_mode & S_IWUSR) == 0) attrib |= attr_readonly;
  if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
    attrib |= attr_hidden;
  }
  return attrib;
}

class posix_search final : public dir_search {
 public:
  // Takes over `fd`, a readable directory; nullptr with `error` set when it
  // cannot be searched.
  static std::unique_ptr<posix_search> start(unique_fd fd, std::string_view pattern, uint8_t mask,
                                             std::optional<file_id> drive_root, int& error) {
    struct stat st;
    // Looking up "." needs search permission on the directory, which every
    // status call on its entries will need too: a directory that can be
    // listed but not searched fails here rather than yielding nothing.
    if (::fstatat(fd.get(), ".", &st, 0) != 0) {
      error = errno;
      return nullptr;
    }
    auto search = std::unique_ptr<posix_search>(
        new posix_search(std::move(fd), mask, id_of(st), drive_root, pattern));
    if (!search->read_names(pattern, error)) return nullptr;
    return search;
  }

  bool find_next(dir_entry& entry) override {
    while (dots_ < 2) {
      const char* name = dots_++ == 0 ? "." : "..";
      if (dos_pattern_match(pattern_, name) && fill(name, entry)) return true;
    }
    while (next_ < order_.size()) {
      if (fill(names_.data() + order_[next_++], entry)) return true;
    }
    return false;
  }

  std::unique_ptr<dir_search> find_first_below(const dir_entry& subdir, uint8_t mask,
                                               int& error) override {
    unique_fd fd(::openat(fd_.get(), subdir.name.c_str(), dir_flags));
    if (!fd) {
      error = errno;
      return nullptr;
    }
    return start(std::move(fd), "*.*", mask, drive_root_, error);
  }

  std::pair<uint64_t, uint64_t> directory_id() const override { return id_; }

 private:
  posix_search(unique_fd fd, uint8_t mask, file_id id, std::optional<file_id> drive_root,
               std::string_view pattern)
      : fd_(std::move(fd)),
        mask_(mask),
        id_(id),
        drive_root_(drive_root),
        pattern_(pattern),
        dots_(drive_root == id ? 2 : 0) {}

  // Keeps the names the search can report and that match, in byte order,
  // each ended by a zero byte in one buffer.
  bool read_names(std::string_view pattern, int& error) {
    bool fits = true;
    bool ok = for_each_name(fd_.get(), error, [&](const char* name) {
      std::string_view view(name);
      if (view == "." || view == ".." || !is_reportable_name(view) ||
          !dos_pattern_match(pattern, view)) {
        return;
      }
      if (names_.size() > std::numeric_limits<uint32_t>::max() - view.size() - 1) {
        fits = false;
        return;
      }
      order_.push_back(static_cast<uint32_t>(names_.size()));
      names_.append(view);
      names_.push_back('\0');
    });
    if (!ok) return false;
    if (!fits) {
      error = EOVERFLOW;
      return false;
    }
    const char* base = names_.data();
    std::sort(order_.begin(), order_.end(),
              [base](uint32_t a, uint32_t b) { return std::strcmp(base + a, base + b) < 0; });
    return true;
  }

  // One status call, following links; a name that has gone or whose link
  // leads nowhere is passed over.
  bool fill(const char* name, dir_entry& entry) {
    struct stat st;
    if (::fstatat(fd_.get(), name, &st, 0) != 0) return false;
    const uint8_t attrib = attributes_of(st, name);
    if (!mask_admits(attrib, mask_)) return false;
    entry.name = name;
    entry.attrib = attrib;
    // As on DOS, only files have a size: a directory's size on the host
    // differs from one file system to the next.
    entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
  }

  unique_fd fd_;
  uint8_t mask_;
  file_id id_;
  std::optional<file_id> drive_root_;
  std::string pattern_;
  int dots_;  // how many of "." and ".." are done
  std::string names_;
  std::vector<uint32_t> order_;
  size_t next_ = 0;
};

class posix_file_system final : public file_system {
 public:
  explicit posix_file_system(drive_map map) : map_(std::move(map)) {}

  std::unique_ptr<dir_search> find_first(std::string_view search_text, uint8_t mask,
                                         int& error) override {
    const search_parts parts = split_search_text(search_text);
    std::optional<host_location> where = split_dos_path(parts.prefix, map_);
    if (!where) {
      error = ENOENT;
      return nullptr;
    }
    unique_fd fd = open_dirs(*where, where->components.size(), true, error);
    if (!fd) return nullptr;
    return posix_search::start(std::move(fd), parts.pattern, mask, drive_root(where->drive), error);
  }

  std::unique_ptr<byte_source> open_read(std::string_view dos_path, int& error) override {
    std::optional<host_location> where = split_dos_path(dos_path, map_);
    if (!where) {
      error = ENOENT;
      return nullptr;
    }
    if (where->components.empty()) {
      error = EISDIR;
      return nullptr;
    }
    unique_fd dir = open_dirs(*where, where->components.size() - 1, false, error);
    if (!dir) return nullptr;
    unique_fd fd = open_in(dir.get(), where->components.back(), O_RDONLY | O_CLOEXEC, error);
    if (!fd) return nullptr;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
      error = errno;
      return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
      error = EISDIR;
      return nullptr;
    }
    return make_fd_source(fd.release());
  }

  std::optional<std::string> host_path_for_create(std::string_view dos_path, int& error) override {
    std::optional<host_location> where = split_dos_path(dos_path, map_);
    if (!where) {
      error = ENOENT;
      return std::nullopt;
    }
    if (where->components.empty()) {
      error = EISDIR;
      return std::nullopt;
    }
    std::string path;
    unique_fd dir = open_dirs(*where, where->components.size() - 1, false, error, &path);
    if (!dir) return std::nullopt;
    std::string name = where->components.back();
    struct stat st;
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      std::string folded = find_folded(dir.get(), name);
      if (!folded.empty()) name = std::move(folded);
    }
    if (path.back() != '/') path += '/';
    path += name;
    return path;
  }

 private:
  std::optional<file_id> drive_root(char drive) const {
    std::optional<std::string> root = map_.root_of(drive);
    struct stat st;
    if (!root || ::stat(root->c_str(), &st) != 0) return std::nullopt;
    return id_of(st);
  }

  drive_map map_;
};

}  // namespace

std::unique_ptr<file_system> make_posix_file_system(drive_map map) {
  return std::make_unique<posix_file_system>(std::move(map));
}

}  // namespace catlog
