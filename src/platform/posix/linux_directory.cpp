// Linux: names come from getdents64 on the directory's own descriptor, in
// large batches and with their entry type, so a walk needs no status call for
// most entries and no directory stream of the C library; lookups only need an
// O_PATH descriptor. The kernel's links for open files are those on proc.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>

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
  // On the heap, once per thread: a walk's stack stays small however deep
  // it goes.
  constexpr size_t buffer_size = 32768;
  static thread_local std::unique_ptr<char[]> buffer(new char[buffer_size]);
  for (;;) {
    const ssize_t got = ::getdents64(dir_fd, buffer.get(), buffer_size);
    if (got < 0) {
      error = errno;
      return false;
    }
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
      take(entry->d_name, kind_of_type(entry->d_type));
      at += entry->d_reclen;
    }
  }
}

int open_directory_for_lookup(int dir_fd, const char* name) {
  return ::openat(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool is_kernel_file_system(int dir_fd) {
  // The pseudo file systems a Linux machine mounts: proc, sysfs, cgroup (both
  // forms), debugfs, tracefs, securityfs, devpts, configfs, bpf, pstore,
  // efivarfs, selinuxfs, smackfs, fusectl, binfmt_misc, mqueue and nsfs.
  // (configfs, fusectl and mqueue have no name in linux/magic.h.)
  static constexpr std::array<unsigned long, 18> kinds = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,      CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
      TRACEFS_MAGIC,    SECURITYFS_MAGIC, DEVPTS_SUPER_MAGIC, 0x62656570,          BPF_FS_MAGIC,
      PSTOREFS_MAGIC,   EFIVARFS_MAGIC,   SELINUX_MAGIC,      SMACK_MAGIC,         0x65735543,
      BINFMTFS_MAGIC,   NSFS_MAGIC,       0x19800202};
  struct statfs st;
  if (::fstatfs(dir_fd, &st) != 0) return false;
  return std::find(kinds.begin(), kinds.end(), static_cast<unsigned long>(st.f_type)) !=
         kinds.end();
}

int open_directory_for_lookup(const char* path) {
  return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int open_unnamed_file(const char* dir, unsigned mode) {
  // Naming the file later goes through /proc (linkat with AT_EMPTY_PATH needs
  // a capability an ordinary user lacks).
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int fd = ::open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;  // older kernels
  return fd;
}

bool name_unnamed_file(int fd, const char* path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

void start_writeback(int fd) {
  // A failure only leaves the writing to the kernel's own time.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool is_kernel_link(const char* path) {
  // The link itself, not what it leads to, is asked about: its own
  // descriptor is one opened with O_PATH and O_NOFOLLOW.
  const int fd = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  struct statfs on;
  const bool kernel_link = ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode) &&
                           ::fstatfs(fd, &on) == 0 && on.f_type == PROC_SUPER_MAGIC;
  ::close(fd);
  return kernel_link;
}

}  // namespace catlog
