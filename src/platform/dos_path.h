#pragma once
// DOS paths on a POSIX host.
//
// - "\" and "/" both separate names; empty names (doubled separators) are
//   dropped. "." and ".." stay names, resolved by the file system as the
//   host resolves them.
// - A drive letter (either case) and ":" may lead. C: is the host root "/"
//   unless DOSDRIVE_C names another directory; any other letter X is the
//   directory named by DOSDRIVE_X, and an unmapped drive does not exist.
// - A name without a drive is relative to the working directory, or, when it
//   begins with a separator, rooted on the current drive C:.
// - "X:" with no separator after it means the current directory of X: the
//   working directory when it lies inside X's directory, else X's root. The
//   same holds for "X:name", which is that directory's "name".
// - The components after the base are looked up exactly first and, when that
//   name does not exist, without regard to ASCII letter case in their
//   directory (the first such match in byte order wins). That lookup is the
//   file system's job; this module only splits the text.
//
// With the default map, ordinary POSIX paths such as /tmp/list.txt keep
// working.

#include <cstddef>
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
  // For a drive that is not mapped: an environment variable set under the
  // drive's name in other letter case ("dosdrive_d"), which a person most
  // likely meant; nullopt, or no function, when there is none.
  std::function<std::optional<std::string>(char drive)> misspelled;
};

struct host_location {
  std::string base;                     // host directory, used as it stands
  std::vector<std::string> components;  // names below it, looked up case-insensitively
  char drive = 'C';                     // the drive the path lies on, upper case
};

// Splits a DOS path into its host base directory and the names below it.
// nullopt when the drive is not mapped.
std::optional<host_location> split_dos_path(std::string_view dos_path, const drive_map& map);

// split_dos_path for a path that must end in a file name: nullopt with
// `error` set to ENOENT for an unmapped drive, or EISDIR when no name follows
// the last separator or the drive.
std::optional<host_location> split_file_path(std::string_view dos_path, const drive_map& map,
                                             int& error);

// The longest name of one entry, and the longest host path (base and
// components joined by "/"), that the file systems accept.
inline constexpr size_t max_name_length = 255;
inline constexpr size_t max_host_path_length = 4095;

// ENAMETOOLONG when a component of `where`, or the host path it names, is
// longer than the limits above; 0 otherwise.
int check_name_lengths(const host_location& where);

// True for "\" and "/".
inline bool is_dos_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace catlog
