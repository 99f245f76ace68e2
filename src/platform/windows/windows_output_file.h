#pragma once
// A file being written on Windows that replaces its older self only once it
// is complete (file_system.h, create): the bytes go to a temporary file in
// the same folder, which commit() moves over the path with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). A path
// that names a device or pipe (anything GetFileType does not call a disk
// file) is written in place.

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace catlog {

// Starts writing `path`, a path in the system's own form whose last name is
// the one the file is to have; nullptr with `error` set when that fails.
std::unique_ptr<output_file> create_windows_output_file(const std::wstring& path, int& error);

}  // namespace catlog
