#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace catlog {

void console::error_report(std::string_view message, int errnum) {
  std::string line(message);
  line += ": ";
  line += std::strerror(errnum);
  line += '\n';
  err(line);
}

namespace {
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a failing terminal
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}
}  // namespace

void stdio_console::out(std::string_view text) { write_all(STDOUT_FILENO, text); }
void stdio_console::err(std::string_view text) { write_all(STDERR_FILENO, text); }

}  // namespace catlog
