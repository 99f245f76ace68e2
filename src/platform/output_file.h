#pragma once
// A file being written that replaces its older self only once it is complete.
//
// When the path names a regular file or nothing yet, the bytes go to a
// temporary file in the same directory, which commit() renames over the path
// after every write and the close succeeded; a file that is never committed
// is removed, so a failed run leaves the older file as it was and no
// temporary behind. When the path names anything else (a terminal, a pipe, a
// device such as /dev/stdout), the bytes go to it directly and nothing is
// ever renamed over it.

#include <memory>
#include <string>

#include "platform/byte_stream.h"

namespace catlog {

class output_file final : public byte_sink {
 public:
  // Creates (or opens, for a non-regular path) `host_path`; nullptr with
  // `error` set when that fails.
  static std::unique_ptr<output_file> create(const std::string& host_path, int& error);
  ~output_file() override;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  bool write(const char* data, size_t size, int& error) override;

  // Closes the file and puts it in place. False with `error` set on failure,
  // in which case the older file is untouched and the temporary is gone.
  bool commit(int& error);

 private:
  output_file(int fd, std::string host_path, std::string temp_path)
      : fd_(fd), host_path_(std::move(host_path)), temp_path_(std::move(temp_path)) {}
  void discard();

  int fd_;
  std::string host_path_;
  std::string temp_path_;  // empty when writing in place
};

}  // namespace catlog
