// The file system of a POSIX host behind the DOS contract of file_system.h.
//
// Every lookup goes from an open directory to the next with openat, so a
// walk needs no full-path lookups; a name that does not exist as written is
// looked for without regard to case by reading its directory once. A search
// reads its directory's names at the start with getdents64 on its own
// descriptor, drops the names whose name or entry type already shows that
// the mask excludes them, sorts the rest, and makes one status call per entry
// it considers, relative to the open directory. "." is known from the status
// call that starts the search, and ".." of a directory entered from a search
// through a real (not linked) entry is that search's own directory, so a
// walk costs per directory an openat, one status call, two getdents64 and a
// close, and one status call per entry the mask may admit.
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

// Calls `take(name, type)` for every name in the directory open as `dir_fd`
// ("." and ".." included), with its entry type (DT_REG, DT_LNK, DT_UNKNOWN,
// ...), reading from the descriptor's current position to the end.
template <typename Take>
bool for_each_name(int dir_fd, int& error, Take&& take) {
  alignas(struct dirent64) char buffer[32768];
  for (;;) {
    const ssize_t got = ::getdents64(dir_fd, buffer, sizeof buffer);
    if (got < 0) {
      error = errno;
      return false;
    }
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      take(entry->d_name, entry->d_type);
      at += entry->d_reclen;
    }
  }
}

// The name in `dir_fd` equal to `name` without regard to case; the first in
// byte order when there are several. Empty when there is none.
std::string find_folded(int dir_fd, const std::string& name) {
  std::string best;
  // The descriptor may have been read before (a second lookup of another
  // spelling in the same directory).
  if (::lseek(dir_fd, 0, SEEK_SET) != 0) return best;
  int ignored = 0;
  for_each_name(dir_fd, ignored, [&](const char* candidate, unsigned char) {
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

// The attributes a status gives an entry; `hidden` comes from its name.
uint8_t attributes_of(const struct stat& st, bool hidden) {
  uint8_t attrib = 0;
  if (S_ISDIR(st.st_mode)) {
    attrib |= attr_directory;
  } else if (S_ISREG(st.st_mode)) {
    attrib |= attr_archive;
  } else {
    attrib |= attr_system;
  }
  if ((st.st_mode & S_IWUSR) == 0) attrib |= attr_readonly;
  if (hidden) attrib |= attr_hidden;
  return attrib;
}

// The kind bit an entry type proves without a status call. A link is
// reported as what it points to, so it proves nothing, nor does a file
// system that leaves the type unknown.
uint8_t kind_of_type(unsigned char type) {
  switch (type) {
    case DT_REG:
      return attr_archive;
    case DT_DIR:
      return attr_directory;
    case DT_LNK:
    case DT_UNKNOWN:
      return 0;
    default:
      return attr_system;
  }
}

class posix_search final : public dir_search {
 public:
  // Takes over `fd`, a readable directory just opened; nullptr with `error`
  // set when it cannot be searched. `parent_attrib`, when known, is the
  // attribute byte of the directory above, reported for "..".
  static std::unique_ptr<posix_search> start(unique_fd fd, std::string_view pattern, uint8_t mask,
                                             std::optional<file_id> drive_root,
                                             std::optional<uint8_t> parent_attrib, int& error) {
    struct stat st;
    // Looking up "." needs search permission on the directory, which every
    // status call on its entries will need too: a directory that can be
    // listed but not searched fails here rather than yielding nothing.
    if (::fstatat(fd.get(), ".", &st, 0) != 0) {
      error = errno;
      return nullptr;
    }
    auto search = std::unique_ptr<posix_search>(new posix_search(std::move(fd), pattern, mask));
    search->id_ = id_of(st);
    search->self_attrib_ = attributes_of(st, false);
    search->parent_attrib_ = parent_attrib;
    search->drive_root_ = drive_root;
    if (drive_root == search->id_) search->dots_ = 2;
    if (!search->read_names(pattern, error)) return nullptr;
    return search;
  }

  bool find_next(dir_entry& entry) override {
    while (dots_ < 2) {
      const bool dot = dots_++ == 0;
      const char* name = dot ? "." : "..";
      if (!mask_admits(attr_directory, mask_) || !dos_pattern_match(pattern_, name)) continue;
      std::optional<uint8_t> attrib = dot ? self_attrib_ : parent_attrib_;
      if (!attrib) {
        struct stat st;
        if (::fstatat(fd_.get(), name, &st, 0) != 0) continue;
        attrib = attributes_of(st, false);
      }
      entry.name = name;
      entry.attrib = *attrib;
      entry.size = 0;
      return true;
    }
    while (next_ < order_.size()) {
      const uint32_t at = order_[next_++];
      if (fill(at, entry)) {
        last_ = at;
        return true;
      }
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
    // Entered through a directory entry rather than a link, the directory's
    // ".." is this one, even across a mount point.
    std::optional<uint8_t> parent_attrib;
    if (is_plain_directory(subdir.name)) parent_attrib = self_attrib_;
    return start(std::move(fd), "*.*", mask, drive_root_, parent_attrib, error);
  }

  std::pair<uint64_t, uint64_t> directory_id() const override { return id_; }

 private:
  static constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

  posix_search(unique_fd fd, std::string_view pattern, uint8_t mask)
      : fd_(std::move(fd)), mask_(mask), pattern_(pattern) {}

  // Keeps the names the search can report and that match, leaving out those
  // whose name or entry type already shows that the mask excludes them. Each
  // is stored in one buffer as its entry type, the name and a zero byte;
  // `order_` holds where the names start, in byte order of the names.
  bool read_names(std::string_view pattern, int& error) {
    // A walk always searches with "*.*", which every name matches.
    const bool every_name = pattern == "*.*" || pattern == "*";
    bool fits = true;
    bool ok = for_each_name(fd_.get(), error, [&](const char* name, unsigned char type) {
      std::string_view view(name);
      if (view == "." || view == "..") return;
      const uint8_t known = kind_of_type(type) | (name[0] == '.' ? attr_hidden : 0);
      if (!mask_admits(known, mask_) || !is_reportable_name(view) ||
          !(every_name || dos_pattern_match(pattern, view))) {
        return;
      }
      if (names_.size() > none - view.size() - 2) {
        fits = false;
        return;
      }
      names_.push_back(static_cast<char>(type));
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

  // True when `name` is an entry this search read as a directory itself, not
  // a link to one. Usually it is the entry just returned.
  bool is_plain_directory(const std::string& name) const {
    const char* base = names_.data();
    uint32_t at = none;
    if (last_ != none && name == base + last_) {
      at = last_;
    } else {
      auto it = std::lower_bound(
          order_.begin(), order_.end(), name.c_str(),
          [base](uint32_t a, const char* b) { return std::strcmp(base + a, b) < 0; });
      if (it != order_.end() && name == base + *it) at = *it;
    }
    return at != none && static_cast<unsigned char>(base[at - 1]) == DT_DIR;
  }

  // One status call, following links; a name that has gone or whose link
  // leads nowhere is passed over.
  bool fill(uint32_t at, dir_entry& entry) {
    const char* name = names_.data() + at;
    struct stat st;
    if (::fstatat(fd_.get(), name, &st, 0) != 0) return false;
    const uint8_t attrib = attributes_of(st, name[0] == '.');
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
  std::string pattern_;
  file_id id_;
  uint8_t self_attrib_ = 0;               // "." as found when the search started
  std::optional<uint8_t> parent_attrib_;  // "..", when known without a status call
  std::optional<file_id> drive_root_;
  int dots_ = 0;  // how many of "." and ".." are done
  std::string names_;
  std::vector<uint32_t> order_;
  size_t next_ = 0;
  uint32_t last_ = none;  // the entry find_next returned last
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
    return posix_search::start(std::move(fd), parts.pattern, mask, drive_root(where->drive),
                               std::nullopt, error);
  }

  std::unique_ptr<byte_source> open_read(std::string_view dos_path, int& error) override {
    std::optional<host_location> where = split_file_path(dos_path, map_, error);
    if (!where) return nullptr;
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
    std::optional<host_location> where = split_file_path(dos_path, map_, error);
    if (!where) return std::nullopt;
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

  std::optional<std::string> host_path(std::string_view dos_path, int& error) override {
    std::optional<host_location> where = split_dos_path(dos_path, map_);
    if (!where) {
      error = ENOENT;
      return std::nullopt;
    }
    if (int too_long = check_name_lengths(*where)) {
      error = too_long;
      return std::nullopt;
    }
    std::string path = where->base;
    unique_fd dir(::open(path.c_str(), dir_flags));
    if (!dir && errno == EACCES) dir.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : where->components) {
      std::string stored = name;
      int ignored = 0;
      // Once a name is missing (or not a directory) the rest stay as written.
      if (dir) dir = open_dir_in(dir.get(), name, false, ignored, &stored);
      if (path.back() != '/') path += '/';
      path += stored;
    }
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
