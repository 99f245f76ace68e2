#pragma once
// The file system of a Windows host behind the contract of file_system.h.
//
// Paths are the system's own: drive letters, "\" or "/", the current
// directory of each drive for a bare "X:", names matched without regard to
// case by the system itself; there is no drive map. Names are UTF-8 here and
// UTF-16 towards the system.
//
// A search reads its whole directory with FindFirstFileExW / FindNextFileW
// when it starts, keeps "." and ".." first as the system delivers them (it
// delivers none in the root of a drive), and the other entries in byte order
// of their UTF-8 names, so that a walk takes the same order on every host.
// The attribute byte is the file's read-only, hidden, system, directory and
// archive bits, which Windows keeps where DOS had them; sizes are 64-bit, 0
// for a directory.
//
// With `long_names` false every entry goes by its 8.3 name: the alternate
// name the file system keeps for it, or, where it keeps none because the
// name already fits, the name upper-cased. Patterns are matched against the
// name reported.

#include <memory>

#include "platform/file_system.h"

namespace catlog {

std::unique_ptr<file_system> make_windows_file_system(bool long_names);

}  // namespace catlog
