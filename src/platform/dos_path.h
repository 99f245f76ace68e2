#pragma once
// DOS paths on a POSIX host.
//
// - "\" and "/" both separate names.
// - A drive letter (either case) and ":" may lead. C: is the host root "/"
//   unless DOSDRIVE_C names another directory; any other letter X is the
//   directory named by DOSDRIVE_X, and an unmapped drive does not exist.
// - A name without a drive is relative to the working directory, or, when it
//   begins with a separator, rooted on the current drive C:.
// - "X:" with no separator after it means the current directory of X: the
//   working directory when it lies inside X's directory, else X's root.
// - The components after the base are looked up exactly first and, when that
//   name does not exist, without regard to ASCII letter case in their
//   directory (the first such match in byte order wins). That lookup is the
//   file system's job; this module only splits the text.
//
// With the default map, ordinary POSIX paths such as /tmp/list.txt keep
// working.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catlog {

struct drive_map {
  // The host directory of a drive letter given in upper case, or nullopt when
  // the drive is not mapped.
  std::function<std::optional<std::string>(char drive)> root_of;
  // The host working directory, absolute.
  std::string working_directory;
};

// The map the process environment describes (DOSDRIVE_C ... DOSDRIVE_Z and
// the current working directory).
drive_map drive_map_from_environment();

struct host_location {
  std::string base;                     // host directory, used as it stands
  std::vector<std::string> components;  // names below it, looked up case-insensitively
};

// Splits a DOS path into its host base directory and the names below it.
// nullopt when the drive is not mapped.
std::optional<host_location> split_dos_path(std::string_view dos_path, const drive_map& map);

}  // namespace catlog
