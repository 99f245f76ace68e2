#pragma once
// Error numbers: the host's errno values, and a few of our own above them
// for what the host has no number for. Every error text a person reads comes
// from error_text, so none of our own numbers is ever shown as a number.

#include <string>

namespace catlog {

// A file to be read is not a regular file (a FIFO, a socket, a terminal, a
// device): it may never deliver its data, so it is refused.
inline constexpr int error_not_regular_file = 0x10001;

// A text file was saved as UTF-16 (Notepad's "Unicode"): every other byte of
// its ASCII is a NUL, which the line reader takes for the end of the text.
inline constexpr int error_utf16_text = 0x10002;

// A folder lies on a file system that shows the kernel's own state (proc,
// sysfs and the like), not files: a walk does not enter it.
inline constexpr int error_kernel_file_system = 0x10003;

// A folder the walk had just listed was gone, or another, when it came to
// open it: it was moved or removed while the walk ran.
inline constexpr int error_moved_during_walk = 0x10004;

// A file that exists and may be written cannot be replaced whole, because
// its folder takes no new file for the temporary it would be written to
// first; `cause` is the host's errno for that refusal (EACCES, ...). The
// code carries the cause in its own range, so that its text names both.
constexpr int error_no_temporary(int cause) { return 0x20000 | (cause & 0xffff); }

// The cause an error_no_temporary code carries, or 0 for any other code.
constexpr int no_temporary_cause(int errnum) {
  return (errnum & ~0xffff) == 0x20000 ? errnum & 0xffff : 0;
}

// The text of `errnum` for the error report.
std::string error_text(int errnum);

}  // namespace catlog
