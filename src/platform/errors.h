#pragma once
// Error numbers: the host's errno values, and a few of our own above them
// for what the host has no number for.

#include <string>

namespace catlog {

// A file to be read is not a regular file (a FIFO, a socket, a terminal, a
// device): it may never deliver its data, so it is refused.
inline constexpr int error_not_regular_file = 0x10001;

// The text of `errnum` for the error report.
std::string error_text(int errnum);

}  // namespace catlog
