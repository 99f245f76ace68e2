// PLACEHOLDER until the POSIX file system lands: paths are used as host paths
// and there is no directory search.
#include "platform/posix_file_system.h"

#include <fcntl.h>

#include <cerrno>

namespace catlog {

namespace {
class placeholder_fs final : public file_system {
 public:
  std::unique_ptr<dir_search> find_first(std::string_view, uint8_t, int& error) override {
    error = ENOSYS;
    return nullptr;
  }
  std::unique_ptr<byte_source> open_read(std::string_view path, int& error) override {
    int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    return make_fd_source(fd);
  }
  std::optional<std::string> host_path_for_create(std::string_view path, int&) override {
    return std::string(path);
  }
};
}  // namespace

std::unique_ptr<file_system> make_posix_file_system(drive_map) {
  return std::make_unique<placeholder_fs>();
}

}  // namespace catlog
