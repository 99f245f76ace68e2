#pragma once
// A file being written on Windows that replaces its older self only once it
// is complete (file_system.h, create): the bytes go to a temporary file in
// the same folder, which commit() moves over the path with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). The type
// of what the path names decides, never its text: a device or pipe (anything
// GetFileType does not call a disk file) is written in place; a disk file
// never is. A disk file that may be written in a folder that takes no
// temporary is refused with error_no_temporary(EACCES) (errors.h) and stays
// as it was.

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace catlog {

// Starts writing `path`, a path in the system's own form whose last name is
// the one the file is to have. The failure names the action alone; the
// caller adds the path it was given.
result<std::unique_ptr<output_file>> create_windows_output_file(const std::wstring& path);

}  // namespace catlog
