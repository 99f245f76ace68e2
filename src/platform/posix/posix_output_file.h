#pragma once
// The POSIX form of a file being written (file_system.h: create).
//
// When the path names a regular file or nothing yet, the bytes go to a
// temporary file in the same directory, which commit() renames over the path
// after every write and the close succeeded; a file that is never committed
// is removed. When the path names anything else (a terminal, a pipe, a device
// such as /dev/stdout), the bytes go to it directly and nothing is ever
// renamed over it.

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace catlog {

class posix_output_file final : public output_file {
 public:
  // Creates (or opens, for a non-regular path) `host_path`; nullptr with
  // `error` set when that fails.
  static std::unique_ptr<posix_output_file> create(const std::string& host_path, int& error);
  ~posix_output_file() override;
  posix_output_file(const posix_output_file&) = delete;
  posix_output_file& operator=(const posix_output_file&) = delete;

  bool write(const char* data, size_t size, int& error) override;
  bool commit(int& error) override;
  void abandon() override;

 private:
  posix_output_file(int fd, std::string host_path, std::string temp_path)
      : fd_(fd), host_path_(std::move(host_path)), temp_path_(std::move(temp_path)) {}

  int fd_;
  std::string host_path_;
  std::string temp_path_;  // empty when writing in place
};

}  // namespace catlog
