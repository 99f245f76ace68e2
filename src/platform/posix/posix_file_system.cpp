// The file system of a POSIX host behind the DOS contract of file_system.h.
//
// Every lookup goes from an open directory to the next with openat, so a
// walk needs no full-path lookups; a name that does not exist as written is
// looked for without regard to case by reading its directory once. A search
// reads its directory's names at the start (host_directory.h: getdents64
// on its own descriptor on Linux), drops the names whose name or entry type already shows that
// the mask excludes them, sorts the rest, and makes one status call per entry
// it considers, relative to the open directory. "." is known from the status
// call that starts the search, and ".." of a directory entered from a search
// through a real (not linked) entry is that search's own directory, so a
// walk costs per directory an openat, one status call, two getdents64 and a
// close, and one status call per entry the mask may admit.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos_pattern.h"
#include "platform/errors.h"
#include "platform/host_advice.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/posix_output_file.h"
#include "platform/posix/unique_fd.h"

namespace catlog {

namespace {

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

using file_id = std::pair<uint64_t, uint64_t>;

file_id id_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The name in `dir_fd` equal to `name` without regard to case; the first in
// byte order when there are several. Empty when there is none, with `error`
// set when the directory could not be read to the end.
std::string find_folded(int dir_fd, const std::string& name, int& error) {
  std::string best;
  list_directory(dir_fd, error, [&](const char* candidate, listed_kind) {
    if (equal_ignoring_case(candidate, name) &&
        (best.empty() || std::strcmp(candidate, best.c_str()) < 0)) {
      best = candidate;
    }
  });
  return best;
}

// Opens `name` in `dir_fd`: as written when it exists, else its
// case-insensitive match. `stored` receives the name used.
// `flags` of lookup_only open a directory for lookups below it only.
constexpr int lookup_only = -1;

int open_at(int dir_fd, const char* name, int flags) {
  return flags == lookup_only ? open_directory_for_lookup(dir_fd, name)
                              : ::openat(dir_fd, name, flags);
}

unique_fd open_in(int dir_fd, const std::string& name, int flags, int& error,
                  std::string* stored = nullptr) {
  if (stored) *stored = name;
  int fd = open_at(dir_fd, name.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    int unread = 0;
    std::string folded = find_folded(dir_fd, name, unread);
    // A directory open only for lookups cannot be read (EBADF), nor one the
    // user may only pass through: then the name is simply not there as
    // written. Any other failure to read it is reported as what it is.
    const bool read_failed = unread != 0 && unread != EBADF && unread != EACCES;
    if (read_failed || folded.empty()) {
      error = read_failed ? unread : ENOENT;
      return unique_fd();
    }
    fd = open_at(dir_fd, folded.c_str(), flags);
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
    fd = open_in(dir_fd, name, lookup_only, error, stored);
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
    fd.reset(open_directory_for_lookup(where.base.c_str()));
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

// The kind bit a listing proves without a status call.
uint8_t kind_bit(listed_kind kind) {
  switch (kind) {
    case listed_kind::file:
      return attr_archive;
    case listed_kind::directory:
      return attr_directory;
    case listed_kind::other:
      return attr_system;
    case listed_kind::unknown:
      break;
  }
  return 0;
}

// Reads an open file, which it closes.
class fd_source final : public byte_source {
 public:
  explicit fd_source(unique_fd fd) : fd_(std::move(fd)) {}
  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    for (;;) {
      ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      error = errno;
      return -1;
    }
  }

 private:
  unique_fd fd_;
};

// How many searches may keep their directory open at once. A walk holds one
// search per level of its branch (and, on several threads, per waiting
// subtree); past this number a search lets its descriptor go once it has read
// the names, and reaches its entries by path, so a walk of any depth on any
// number of threads needs only a few descriptors.
class descriptor_budget {
 public:
  descriptor_budget() {
    struct rlimit limit;
    long most = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      most = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 4096));
    }
    // Half of what is left after the terminal streams, the files being read
    // and written, and the searches being started on each thread.
    available_ = std::clamp<long>((most - 16) / 2, 0, 512);
  }
  bool take() {
    if (available_.fetch_sub(1) > 0) return true;
    available_.fetch_add(1);
    return false;
  }
  void give_back() { available_.fetch_add(1); }

 private:
  std::atomic<long> available_;
};

class posix_search final : public dir_search {
 public:
  // Takes over `fd`, a readable directory just opened at `path`; nullptr with
  // `error` set when it cannot be searched. `parent_attrib`, when known, is
  // the attribute byte of the directory above, reported for "..". `parent`,
  // when given, is the search it was found in: the names are then read at
  // the first find_next, so that a walk that has entered the directory
  // already learns so from directory_id() before it reads a single name.
  static std::unique_ptr<posix_search> start(unique_fd fd, std::string path,
                                             std::string_view pattern, uint8_t mask,
                                             std::optional<file_id> drive_root,
                                             std::optional<uint8_t> parent_attrib,
                                             const posix_search* parent, descriptor_budget& budget,
                                             int& error) {
    struct stat st;
    // Looking up "." needs search permission on the directory, which every
    // status call on its entries will need too: a directory that can be
    // listed but not searched fails here rather than yielding nothing.
    if (::fstatat(fd.get(), ".", &st, 0) != 0) {
      error = errno;
      return nullptr;
    }
    // Only a mount point can lead onto another file system.
    const bool same_device = parent && parent->id_.first == static_cast<uint64_t>(st.st_dev);
    if (!same_device && is_kernel_file_system(fd.get())) {
      error = error_kernel_file_system;
      return nullptr;
    }
    auto search = std::unique_ptr<posix_search>(
        new posix_search(std::move(fd), std::move(path), pattern, mask, budget));
    search->id_ = id_of(st);
    search->self_attrib_ = attributes_of(st, false);
    search->parent_attrib_ = parent_attrib;
    search->drive_root_ = drive_root;
    if (drive_root == search->id_) search->dots_ = 2;
    if (!parent && !search->read(error)) return nullptr;
    return search;
  }

  ~posix_search() override {
    if (keeps_descriptor_) budget_.give_back();
  }

  // Reads the names, and lets the descriptor go when the budget has none to
  // spare: every entry then gets its status call now, through the
  // descriptor, so that nothing is looked up by a path that may have come to
  // name another directory since.
  bool read(int& error) {
    read_ = true;
    if (!read_names(pattern_, error)) return false;
    keeps_descriptor_ = budget_.take();
    if (keeps_descriptor_) return true;
    if (!parent_attrib_) {
      struct stat st;
      if (::fstatat(fd_.get(), "..", &st, 0) == 0) parent_attrib_ = attributes_of(st, false);
      parent_gone_ = !parent_attrib_;
    }
    looked_at_.reserve(order_.size());
    for (uint32_t at : order_) {
      struct stat st;
      const auto kind = static_cast<listed_kind>(names_[at - 1]);
      if (passes_over(kind, names_.data() + at) || listed_directory_will_do(kind)) {
        looked_at_.push_back({0, 0, 0});  // fill needs no look at it
      } else if (look_at(names_.data() + at, st)) {
        looked_at_.push_back({0, st.st_mode, st.st_size});
      } else {
        looked_at_.push_back({errno, 0, 0});
      }
    }
    fd_.reset();
    return true;
  }
  posix_search(const posix_search&) = delete;
  posix_search& operator=(const posix_search&) = delete;

  bool find_next(dir_entry& entry) override {
    if (!read_ && !read(error_)) return false;
    while (dots_ < 2) {
      const bool dot = dots_++ == 0;
      const char* name = dot ? "." : "..";
      if (!mask_admits(attr_directory, mask_) || !dos_pattern_match(pattern_, name)) continue;
      std::optional<uint8_t> attrib = dot ? self_attrib_ : parent_attrib_;
      if (!attrib) {
        struct stat st;
        if (parent_gone_ || !look_at(name, st)) continue;
        attrib = attributes_of(st, false);
      }
      entry.name = name;
      entry.attrib = *attrib;
      entry.size = 0;
      return true;
    }
    while (next_ < order_.size() && error_ == 0) {
      const size_t position = next_++;
      if (fill(position, entry)) {
        last_ = order_[position];
        return true;
      }
    }
    return false;
  }

  int error() const override { return error_; }

  result<std::unique_ptr<dir_search>> find_first_below(const dir_entry& subdir,
                                                       uint8_t mask) override {
    std::string path = path_of(subdir.name.c_str());
    int error = 0;
    unique_fd fd;
    if (fd_) {
      fd.reset(::openat(fd_.get(), subdir.name.c_str(), dir_flags));
    } else if (unique_fd self = reopen(error)) {
      fd.reset(::openat(self.get(), subdir.name.c_str(), dir_flags));
    } else {
      return status(error, "search", subdir.name);
    }
    if (!fd) return status(errno, "search", subdir.name);
    // Entered through a directory entry rather than a link, the directory's
    // ".." is this one, even across a mount point.
    std::optional<uint8_t> parent_attrib;
    if (is_plain_directory(subdir.name)) parent_attrib = self_attrib_;
    std::unique_ptr<dir_search> below = start(std::move(fd), std::move(path), "*.*", mask,
                                              drive_root_, parent_attrib, this, budget_, error);
    if (!below) return status(error, "search", subdir.name);
    return below;
  }

  uint64_t unreportable_names() const override { return unreportable_; }

  std::pair<uint64_t, uint64_t> directory_id() const override { return id_; }

 private:
  static constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

  posix_search(unique_fd fd, std::string path, std::string_view pattern, uint8_t mask,
               descriptor_budget& budget)
      : fd_(std::move(fd)),
        path_(std::move(path)),
        mask_(mask),
        pattern_(pattern),
        budget_(budget) {}

  std::string path_of(const char* name) const {
    std::string path = path_;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
  }

  // A status call on an entry, following links, relative to the open
  // directory.
  bool look_at(const char* name, struct stat& st) const {
    return ::fstatat(fd_.get(), name, &st, 0) == 0;
  }

  // The directory opened again by its path, once the search has let its
  // descriptor go; nullptr with `error` set when the path no longer leads to
  // it: the directory was moved or removed.
  unique_fd reopen(int& error) const {
    unique_fd fd(::open(path_.c_str(), dir_flags));
    struct stat st;
    if (fd && ::fstat(fd.get(), &st) == 0 && id_of(st) == id_) return fd;
    error = fd || errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
    return unique_fd();
  }

  // Keeps the names the search can report and that match, leaving out those
  // whose name or entry type already shows that the mask excludes them. Each
  // is stored in one buffer as its entry type, the name and a zero byte;
  // `order_` holds where the names start, in byte order of the names.
  bool read_names(std::string_view pattern, int& error) {
    // A walk always searches with "*.*", which every name matches.
    const bool every_name = pattern == "*.*" || pattern == "*";
    bool fits = true;
    bool ok = list_directory(fd_.get(), error, [&](const char* name, listed_kind kind) {
      std::string_view view(name);
      if (view == "." || view == "..") return;
      const uint8_t known = kind_bit(kind) | (name[0] == '.' ? attr_hidden : 0);
      if (!mask_admits(known, mask_) || !(every_name || dos_pattern_match(pattern, view))) return;
      if (!is_reportable_name(view)) {
        ++unreportable_;
        return;
      }
      if (passes_over(kind, name)) return;
      if (names_.size() > none - view.size() - 2) {
        fits = false;
        return;
      }
      names_.push_back(static_cast<char>(kind));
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
    return at != none && static_cast<listed_kind>(base[at - 1]) == listed_kind::directory;
  }

  // A file the caller does not want, as its listing shows: it is passed over
  // without a look.
  bool passes_over(listed_kind kind, const char* name) const {
    return wanted_ && kind == listed_kind::file && !wanted_(name);
  }

  // A directory, as its listing shows, for a caller that wants nothing of it
  // but that: no look is needed.
  bool listed_directory_will_do(listed_kind kind) const {
    return wanted_ && kind == listed_kind::directory;
  }

  // One status call, following links; a name that has gone, or whose link
  // leads nowhere or nowhere we may look, is passed over. Any other failure
  // ends the search with its error.
  bool fill(size_t position, dir_entry& entry) {
    const char* name = names_.data() + order_[position];
    const auto kind = static_cast<listed_kind>(names_[order_[position] - 1]);
    if (passes_over(kind, name)) return false;
    if (listed_directory_will_do(kind)) {
      const uint8_t attrib = attr_directory | (name[0] == '.' ? attr_hidden : 0);
      if (!mask_admits(attrib, mask_)) return false;
      entry.name = name;
      entry.attrib = attrib;
      entry.size = 0;
      return true;
    }
    struct stat st;
    int failed = 0;
    if (fd_) {
      if (!look_at(name, st)) failed = errno;
    } else {
      const looked& l = looked_at_[position];
      failed = l.error;
      st.st_mode = l.mode;
      st.st_size = l.size;
    }
    const bool listed_as_directory = kind == listed_kind::directory;
    if ((failed == ENOENT || failed == ENOTDIR) && listed_as_directory) {
      // A folder the listing showed, gone before its look: it is returned as
      // the folder it was, so that a walk finds it gone when it opens it and
      // says so, rather than lose what was in it without a word.
      st.st_mode = S_IFDIR | S_IWUSR;
      failed = 0;
    }
    if (failed) {
      if (failed != ENOENT && failed != ENOTDIR && failed != ELOOP && failed != EACCES) {
        error_ = failed;
      }
      return false;
    }
    const uint8_t attrib = attributes_of(st, name[0] == '.');
    if (!mask_admits(attrib, mask_)) return false;
    entry.name = name;
    entry.attrib = attrib;
    // As on DOS, only files have a size: a directory's size on the host
    // differs from one file system to the next.
    entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
  }

  unique_fd fd_;      // empty once the search let it go
  std::string path_;  // the directory's host path
  uint8_t mask_;
  std::string pattern_;
  descriptor_budget& budget_;
  bool keeps_descriptor_ = false;
  file_id id_;
  uint8_t self_attrib_ = 0;               // "." as found when the search started
  std::optional<uint8_t> parent_attrib_;  // "..", when known without a status call
  std::optional<file_id> drive_root_;
  int dots_ = 0;  // how many of "." and ".." are done
  std::string names_;
  std::vector<uint32_t> order_;
  bool read_ = false;  // whether the names are read
  // Without a descriptor: the status call of each entry in `order_`, made
  // before the descriptor went.
  struct looked {
    int error;
    mode_t mode;
    off_t size;
  };
  std::vector<looked> looked_at_;
  bool parent_gone_ = false;  // ".." could not be looked at
  size_t next_ = 0;
  uint32_t last_ = none;  // the entry find_next returned last
  int error_ = 0;
  uint64_t unreportable_ = 0;
};

class posix_file_system final : public file_system {
 public:
  posix_file_system(drive_map map, unsigned threads)
      : map_(std::move(map)), advice_(posix_advice()), threads_(threads) {
    // A drive whose variable was set in other letter case is named with it.
    advice_.missing_drive = [misspelled = map_.misspelled](char drive) {
      const std::optional<std::string> name =
          misspelled ? misspelled(drive) : std::optional<std::string>();
      if (!name) return posix_advice().missing_drive(drive);
      return "drive " + std::string(1, drive) + ": is not mapped: " + *name +
             " is set, but the variable is DOSDRIVE_" + std::string(1, drive) + ", in capitals";
    };
  }

  result<std::unique_ptr<dir_search>> find_first(std::string_view search_text,
                                                 uint8_t mask) override {
    const search_parts parts = split_search_text(search_text);
    std::optional<host_location> where = split_dos_path(parts.prefix, map_);
    if (!where) return status(ENOENT, "search", search_text);
    int error = 0;
    std::string path;
    unique_fd fd = open_dirs(*where, where->components.size(), true, error, &path);
    if (!fd) return status(error, "search", search_text);
    std::unique_ptr<dir_search> search =
        posix_search::start(std::move(fd), std::move(path), parts.pattern, mask,
                            drive_root(where->drive), std::nullopt, nullptr, budget_, error);
    if (!search) return status(error, "search", search_text);
    return search;
  }

  result<std::unique_ptr<byte_source>> open_read(std::string_view dos_path) override {
    int error = 0;
    std::optional<host_location> where = split_file_path(dos_path, map_, error);
    if (!where) return status(error, "open", dos_path);
    unique_fd dir = open_dirs(*where, where->components.size() - 1, false, error);
    if (!dir) return status(error, "open", dos_path);
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    unique_fd fd =
        open_in(dir.get(), where->components.back(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, error);
    if (!fd) return status(error, "open", dos_path);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return status(errno, "open", dos_path);
    if (S_ISDIR(st.st_mode)) return status(EISDIR, "open", dos_path);
    if (!S_ISREG(st.st_mode)) return status(error_not_regular_file, "open", dos_path);
    return std::make_unique<fd_source>(std::move(fd));
  }

  result<std::unique_ptr<output_file>> create(std::string_view dos_path) override {
    int error = 0;
    std::optional<std::string> path = host_path_of_file(dos_path, error);
    if (!path) return status(error, "create", dos_path);
    result<std::unique_ptr<posix_output_file>> file = posix_output_file::create(*path);
    if (!file) return file.error().about_path(dos_path);
    return std::move(*file);
  }

  status remove(std::string_view dos_path) override {
    int error = 0;
    std::optional<std::string> path = host_path_of_file(dos_path, error);
    if (!path) return status(error, "remove", dos_path);
    if (::unlink(path->c_str()) != 0) return status(errno, "remove", dos_path);
    return status();
  }

  const host_advice& advice() const override { return advice_; }

  unsigned search_threads() const override {
    if (threads_ > 0) return threads_;
    // Two threads a processor: on a cold cache a walk mostly waits for the
    // disk, and a waiting thread lets another keep a read in flight (a
    // 100,000-file tree on two processors: 0.5 s on four threads, 0.7 s on
    // two); on a warm one the extra threads cost nothing measurable. Past a
    // few threads the walk waits on the kernel's directory locks more than it
    // gains.
    return std::clamp(2 * std::thread::hardware_concurrency(), 2u, 4u);
  }

 private:
  // The host path of the file `dos_path`: its directories must exist; the
  // last name is an existing entry matched without regard to case, or kept as
  // written.
  std::optional<std::string> host_path_of_file(std::string_view dos_path, int& error) {
    std::optional<host_location> where = split_file_path(dos_path, map_, error);
    if (!where) return std::nullopt;
    std::string path;
    unique_fd dir = open_dirs(*where, where->components.size() - 1, false, error, &path);
    if (!dir) return std::nullopt;
    std::string name = where->components.back();
    struct stat st;
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      int unread = 0;  // then the name is kept as written
      std::string folded = find_folded(dir.get(), name, unread);
      if (!folded.empty()) name = std::move(folded);
    }
    if (path.back() != '/') path += '/';
    path += name;
    return path;
  }

  result<std::string> host_path(std::string_view dos_path) override {
    std::optional<host_location> where = split_dos_path(dos_path, map_);
    if (!where) return status(ENOENT, "find", dos_path);
    if (int too_long = check_name_lengths(*where)) return status(too_long, "find", dos_path);
    std::string path = where->base;
    unique_fd dir(::open(path.c_str(), dir_flags));
    if (!dir && errno == EACCES) dir.reset(open_directory_for_lookup(path.c_str()));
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

  std::optional<file_id> drive_root(char drive) const {
    std::optional<std::string> root = map_.root_of(drive);
    struct stat st;
    if (!root || ::stat(root->c_str(), &st) != 0) return std::nullopt;
    return id_of(st);
  }

  drive_map map_;
  host_advice advice_;
  unsigned threads_;
  descriptor_budget budget_;
};

}  // namespace

std::unique_ptr<file_system> make_posix_file_system(drive_map map, unsigned threads) {
  return std::make_unique<posix_file_system>(std::move(map), threads);
}

unsigned threads_from_environment(const char* value) {
  if (!value || !*value) return 0;
  unsigned n = 0;
  for (const char* c = value; *c; ++c) {
    if (*c < '0' || *c > '9' || n > 64) return 0;
    n = n * 10 + static_cast<unsigned>(*c - '0');
  }
  return n <= 64 ? n : 0;
}

}  // namespace catlog
