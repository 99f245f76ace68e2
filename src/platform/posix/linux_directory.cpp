// Linux: names come from getdents64 on the directory's own descriptor, in
// large batches and with their entry type, so a walk needs no status call for
// most entries and no directory stream of the C library; lookups only need an
// O_PATH descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_directory.h"

namespace catlog {

namespace {

listed_kind kind_of_type(unsigned char type) {
  switch (type) {
    case DT_REG:
      return listed_kind::file;
    case DT_DIR:
      return listed_kind::directory;
    case DT_LNK:
    case DT_UNKNOWN:
      return listed_kind::unknown;
    default:
      return listed_kind::other;
  }
}

}  // namespace

bool list_directory(int dir_fd, int& error,
                    const std::function<void(const char* name, listed_kind kind)>& take) {
  // The descriptor may have been read before (a second lookup of another
  // spelling in the same directory).
  if (::lseek(dir_fd, 0, SEEK_SET) != 0) {
    error = errno;
    return false;
  }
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
      take(entry->d_name, kind_of_type(entry->d_type));
      at += entry->d_reclen;
    }
  }
}

int open_directory_for_lookup(int dir_fd, const char* name) {
  return ::openat(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int open_directory_for_lookup(const char* path) {
  return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace catlog
