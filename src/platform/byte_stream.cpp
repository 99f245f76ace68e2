#include "platform/byte_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace catlog {

namespace {

class memory_source final : public byte_source {
 public:
  explicit memory_source(std::string data) : data_(std::move(data)) {}
  ssize_t read(char* buffer, size_t size, int&) override {
    size_t n = std::min(size, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

class fd_source final : public byte_source {
 public:
  explicit fd_source(int fd) : fd_(fd) {}
  ~fd_source() override { ::close(fd_); }
  fd_source(const fd_source&) = delete;
  fd_source& operator=(const fd_source&) = delete;
  ssize_t read(char* buffer, size_t size, int& error) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      error = errno;
      return -1;
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<byte_source> make_memory_source(std::string data) {
  return std::make_unique<memory_source>(std::move(data));
}

std::unique_ptr<byte_source> make_fd_source(int fd) { return std::make_unique<fd_source>(fd); }

}  // namespace catlog
