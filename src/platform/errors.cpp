#include "platform/errors.h"

#include <cstring>

namespace catlog {

std::string error_text(int errnum) {
  if (errnum == error_not_regular_file) return "Not a regular file";
  return std::strerror(errnum);
}

}  // namespace catlog
