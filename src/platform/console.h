#pragma once
// The program's two terminal streams. Everything the tool prints goes through
// a console, so the driver decides where it lands and tests can capture it.
// Standard output and standard error are the host's streams (platform/host.h):
// plain LF, no text-mode conversion.

#include <string>
#include <string_view>

#include "platform/status.h"

namespace catlog {

class console {
 public:
  virtual ~console() = default;
  virtual void out(std::string_view text) = 0;
  virtual void err(std::string_view text) = 0;

  // The width in columns of the terminal standard error goes to, or 0 when
  // it goes elsewhere (a pipe, a file, a chat script): a person watches only
  // a terminal.
  virtual unsigned err_terminal_width() const { return 0; }

  // The error report: `message`, ": ", the system's text for `errnum`, a line
  // end, on standard error.
  void error_report(std::string_view message, int errnum);

  // A failed file step, reported as status::message() says it, on standard
  // error.
  void report(const status& failure);
};

// Keeps what was printed, for tests; it may pretend that standard error is a
// terminal of `terminal_width` columns.
class captured_console final : public console {
 public:
  void out(std::string_view text) override { out_text.append(text); }
  void err(std::string_view text) override { err_text.append(text); }
  unsigned err_terminal_width() const override { return terminal_width; }
  std::string out_text;
  std::string err_text;
  unsigned terminal_width = 0;
};

}  // namespace catlog
