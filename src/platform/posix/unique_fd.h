/*
 * Owns one file descriptor, -1 meaning none, and closes it when destroyed or reset; a move hands
 * the descriptor over and leaves the source at -1.
 */
#pragma once
// An open file descriptor that closes itself.

#include <unistd.h>

#include <utility>

namespace catlog {

class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  unique_fd& operator=(unique_fd&& other) noexcept {
    // Taking the descriptor out before reset means a self-move keeps it open rather than closing
    // it.
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~unique_fd() { reset(); }
  int get() const { return fd_; }
  // The caller then owns the descriptor, and it is not closed here.
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace catlog
