#pragma once
// The file system of a POSIX host, seen through DOS paths (dos_path.h).

#include <memory>

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace catlog {

std::unique_ptr<file_system> make_posix_file_system(drive_map map);

}  // namespace catlog
