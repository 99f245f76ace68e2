#include "platform/posix/posix_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace catlog {

namespace {

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::unique_ptr<posix_output_file> posix_output_file::create(const std::string& host_path,
                                                             int& error) {
  struct stat st;
  bool exists = ::stat(host_path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      error = EISDIR;
      return nullptr;
    }
    int fd = ::open(host_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    return std::unique_ptr<posix_output_file>(new posix_output_file(fd, host_path, std::string()));
  }

  std::string temp = directory_of(host_path) + "/.catlog-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  // A new list should carry the permissions an ordinary create would give it,
  // or those of the file it replaces.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  return std::unique_ptr<posix_output_file>(new posix_output_file(fd, host_path, temp));
}

posix_output_file::~posix_output_file() { abandon(); }

void posix_output_file::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

bool posix_output_file::write(const char* data, size_t size, int& error) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool posix_output_file::commit(int& error) {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    error = errno;
    abandon();
    return false;
  }
  if (temp_path_.empty()) return true;
  if (::rename(temp_path_.c_str(), host_path_.c_str()) != 0) {
    error = errno;
    abandon();
    return false;
  }
  temp_path_.clear();
  return true;
}

}  // namespace catlog
