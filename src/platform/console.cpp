/*
 * Builds both error-line formats on err alone, so a console subclass needs only out and err to get
 * them.
 */
#include "platform/console.h"

#include "platform/errors.h"

namespace catlog {

void console::error_report(std::string_view message, int errnum) {
  std::string line(message);
  line += ": ";
  line += error_text(errnum);
  line += '\n';
  err(line);
}

void console::report(const status& failure) { err(failure.message() + "\n"); }

}  // namespace catlog
