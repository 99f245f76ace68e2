#pragma once
// The file system of a POSIX host, seen through DOS paths (dos_path.h).

#include <memory>

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace catlog {

// `threads`, when above 0, is how many threads a walk may use (search_threads);
// otherwise it follows the machine's cores, up to 4.
std::unique_ptr<file_system> make_posix_file_system(drive_map map, unsigned threads = 0);

// The thread count CATLOG_THREADS asks for ("1" to "64"); 0 when it is unset
// or no such number.
unsigned threads_from_environment(const char* value);

// The map the process environment describes (DOSDRIVE_C ... DOSDRIVE_Z and
// the current working directory). A relative DOSDRIVE_X is taken from the
// working directory at start-up; an empty one leaves the drive unmapped (C:
// then stays "/").
drive_map drive_map_from_environment();

}  // namespace catlog
