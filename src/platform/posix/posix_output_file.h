#pragma once
// The POSIX form of a file being written (file_system.h: create).
//
// The type of the file a path finally leads to decides how it is written,
// never the text of the path:
// - A regular file, or nothing yet: the bytes go to a temporary file in its
//   directory, which commit() renames over it after every write and the
//   close succeeded; a file that is never committed is removed. The
//   temporary has no name until commit() where the host allows (a kill then
//   leaves nothing), and SIGINT, SIGTERM and SIGHUP remove a named one. This
//   holds wherever the file lies, /dev/shm included.
// - A device, a FIFO, a socket, a terminal: written in place, never replaced.
//
// Symbolic links are followed hop by hop to that file, and stay. A link of
// the kernel's own (host_directory.h: is_kernel_link; on Linux any link on a
// proc file system, such as /proc/self/fd/1, which /dev/stdout and /dev/fd/N
// lead to) names a stream that already belongs to an open descriptor, and
// its text may name another file than the one it leads to: the kernel
// follows it, and what it leads to is written in place, whatever its type.
// A regular file reached so (a shell's "> out" or ">> log") is appended to,
// as the descriptor's own writes would be, never truncated or replaced.
//
// A file the user may not write is refused (EACCES) as a plain open would
// refuse it. A writable regular file in a folder that takes no temporary is
// refused too, with error_no_temporary(cause) (errors.h), and stays as it
// was: written in place, a failed write would leave it cut short. A replaced
// file keeps its permissions and, where allowed, its owner.

#include <memory>
#include <string>

#include "platform/file_system.h"

struct stat;

namespace catlog {

class posix_output_file final : public output_file {
 public:
  enum class temporaries { unnamed, named };

  // Creates (or opens, to write in place) `host_path`; the failure names the
  // action alone, the caller adds the path it was given. Tests may ask for
  // `named` temporaries, which are otherwise only used where unnamed ones are
  // not to be had.
  static result<std::unique_ptr<posix_output_file>> create(const std::string& host_path,
                                                           temporaries kind = temporaries::unnamed);
  ~posix_output_file() override;
  posix_output_file(const posix_output_file&) = delete;
  posix_output_file& operator=(const posix_output_file&) = delete;

  bool write(const char* data, size_t size, int& error) override;
  status commit() override;
  void abandon() override;

 private:
  // Something other than a regular file, written where it is.
  static result<std::unique_ptr<posix_output_file>> create_in_place(const std::string& path);
  // A temporary in the folder of `path`, renamed over it on commit; `older`
  // is the status of the file it replaces, null for a new one.
  static result<std::unique_ptr<posix_output_file>> create_temporary(const std::string& path,
                                                                     const struct stat* older,
                                                                     temporaries kind);
  bool name_temporary();

  posix_output_file(int fd, std::string host_path, std::string temp_path, int slot)
      : fd_(fd), host_path_(std::move(host_path)), temp_path_(std::move(temp_path)), slot_(slot) {}

  int fd_;
  std::string host_path_;  // the file to replace, links followed
  std::string temp_path_;  // the temporary's name, while it has one
  int slot_;               // where a signal finds the temporary's name, or -1
  bool unnamed_ = false;   // an unnamed temporary, to be named on commit
  size_t unsent_ = 0;      // bytes written since the last start_writeback
};

}  // namespace catlog
