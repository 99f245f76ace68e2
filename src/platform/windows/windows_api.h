#pragma once
// Small helpers over the Windows API: the program's UTF-8 text to the wide
// text the API takes and back, and Windows error codes as errno values.

#include <string>
#include <string_view>

namespace catlog {

// UTF-8 to UTF-16; bytes that are no valid UTF-8 become U+FFFD.
std::wstring to_wide(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view wide);

// The errno value closest to the Windows error `code` (GetLastError): ENOENT
// for a missing file, path or drive, EACCES for a denied or shared one,
// ENAMETOOLONG, ENOSPC, and EIO for the rest.
int errno_from_windows(unsigned long code);

// errno_from_windows(GetLastError()).
int last_errno();

}  // namespace catlog
