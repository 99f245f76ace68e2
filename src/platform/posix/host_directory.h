#pragma once
// The directory services where POSIX hosts differ: reading a directory's
// names, opening a directory only to look names up in it, files without a
// name until they are complete, and links the kernel makes for open files.
// Linux has forms of its own for all of these (linux_directory.cpp); any
// other POSIX host takes the plain ones (posix_directory.cpp). CMake picks
// one.

#include <functional>

namespace catlog {

// What a directory listing already tells about an entry, before any status
// call. A link is reported as what it points to, so it tells nothing, nor
// does a file system that leaves the type unknown.
enum class listed_kind : unsigned char { unknown, file, directory, other };

// Calls `take(name, kind)` for every name in the directory open as `dir_fd`,
// "." and ".." included, from the start of the directory. False with `error`
// set when reading fails.
bool list_directory(int dir_fd, int& error,
                    const std::function<void(const char* name, listed_kind kind)>& take);

// Opens the directory `name` in `dir_fd` for lookups below it only: enough
// when the directory may be searched but not read. -1 with errno set.
int open_directory_for_lookup(int dir_fd, const char* name);

// The same for a path.
int open_directory_for_lookup(const char* path);

// True when the directory open as `dir_fd` lies on a file system that shows
// the kernel's own state (proc, sysfs, cgroup, debugfs and the like) rather
// than files: a walk does not go in, as locate's databases prune them.
bool is_kernel_file_system(int dir_fd);

// Opens a new file without a name in the directory `dir`, for writing, with
// `mode`; a kill leaves nothing of it behind. -1 with errno set, EOPNOTSUPP
// where the host or the directory's file system cannot.
int open_unnamed_file(const char* dir, unsigned mode);

// Gives the unnamed file `fd` the name `path` (which must not exist). False
// with errno set.
bool name_unnamed_file(int fd, const char* path);

// Starts writing what `fd`, a regular file, holds to its disk, without
// waiting for it. A file that replaces an older one then finds little left
// to write at the rename, where a file system may write all of it at once
// (ext4 does, so that a crash cannot leave an empty file in its place).
// Nothing where the host has no such call.
void start_writeback(int fd);

// Whether `path` is a symbolic link of the kernel's own that leads to what an
// open descriptor or a process holds (on Linux, any link that lies on a proc
// file system: /proc/self/fd/N, which /dev/stdout and /dev/fd/N lead to).
// The text such a link reads back may name another file than the one it
// leads to ("pipe:[123]", a deleted file, or a file another descriptor has
// open for appending), so only the kernel may follow it. False for any other
// path, and on hosts that have no such links.
bool is_kernel_link(const char* path);

}  // namespace catlog
