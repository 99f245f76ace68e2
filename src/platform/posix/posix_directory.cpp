// Any POSIX host: names come from a directory stream over a copy of the
// descriptor. Entry types are not part of POSIX, so every entry gets a status
// call. A directory that may be searched but not read can only be opened
// where the host has O_SEARCH.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_directory.h"

namespace catlog {

bool list_directory(int dir_fd, int& error,
                    const std::function<void(const char* name, listed_kind kind)>& take) {
  const int copy = ::dup(dir_fd);
  if (copy < 0) {
    error = errno;
    return false;
  }
  DIR* stream = ::fdopendir(copy);
  if (!stream) {
    error = errno;
    ::close(copy);
    return false;
  }
  ::rewinddir(stream);
  bool ok = true;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(stream);
    if (!entry) {
      if (errno != 0) {
        error = errno;
        ok = false;
      }
      break;
    }
    take(entry->d_name, listed_kind::unknown);
  }
  ::closedir(stream);
  return ok;
}

#ifdef O_SEARCH
constexpr int lookup_flags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int lookup_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

int open_directory_for_lookup(int dir_fd, const char* name) {
  return ::openat(dir_fd, name, lookup_flags);
}

int open_directory_for_lookup(const char* path) { return ::open(path, lookup_flags); }

// POSIX tells no file system's kind; the hosts it covers here mount their
// kernel's state, if at all, where no music collection lies.
bool is_kernel_file_system(int) { return false; }

int open_unnamed_file(const char*, unsigned) {
  errno = EOPNOTSUPP;
  return -1;
}

bool name_unnamed_file(int, const char*) {
  errno = EOPNOTSUPP;
  return false;
}

void start_writeback(int) {}

// Elsewhere /dev/fd/N is a device node or a file system of its own, not a
// link: its type alone decides how it is written.
bool is_kernel_link(const char*) { return false; }

}  // namespace catlog
