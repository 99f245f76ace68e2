/*
 * Gives the readable text of an error number: fixed texts for the program's own codes, the
 * temporary-file refusal followed by its cause's text, and strerror otherwise.
 */
#include "platform/errors.h"

#include <cstring>

namespace catlog {

std::string error_text(int errnum) {
  if (errnum == error_not_regular_file) return "Not a regular file";
  if (errnum == error_utf16_text) return "Saved as UTF-16";
  if (errnum == error_kernel_file_system)
    return "A file system of the kernel's state, not of files";
  if (errnum == error_moved_during_walk) return "Moved or removed during the walk";
  if (const int cause = no_temporary_cause(errnum)) {
    return "the folder does not allow a temporary file: " + error_text(cause);
  }
  return std::strerror(errnum);
}

}  // namespace catlog
