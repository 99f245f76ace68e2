#pragma once
// The file system of a POSIX host, seen through DOS paths (dos_path.h).

#include <memory>

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace catlog {

std::unique_ptr<file_system> make_posix_file_system(drive_map map);

// The map the process environment describes (DOSDRIVE_C ... DOSDRIVE_Z and
// the current working directory). A relative DOSDRIVE_X is taken from the
// working directory at start-up; an empty one leaves the drive unmapped (C:
// then stays "/").
drive_map drive_map_from_environment();

}  // namespace catlog
