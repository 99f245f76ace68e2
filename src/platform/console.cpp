#include "platform/console.h"

#include <cstring>

namespace catlog {

void console::error_report(std::string_view message, int errnum) {
  std::string line(message);
  line += ": ";
  line += std::strerror(errnum);
  line += '\n';
  err(line);
}

}  // namespace catlog
