/*
 * Turns a DOS path into a host base directory plus the names below it. split_dos_path strips a
 * drive letter, picks the base from the drive map or the working directory, and splits the rest on
 * either separator; split_file_path adds the errno rules for a path that must name a file, and
 * check_name_lengths measures the result against the host limits.
 */
#include "platform/dos_path.h"

#include <cerrno>

#include "platform/ascii.h"

namespace catlog {

namespace {

// "/a/b/" and "/a/b" name the same directory; only "/" keeps its slash.
std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// True when `dir` is `root` or lies below it.
bool lies_inside(std::string_view dir, std::string_view root) {
  // Every absolute path lies inside the host root; the general test below would reject "/a", since
  // the byte after the "/" prefix is "a".
  if (root == "/") return !dir.empty() && dir.front() == '/';
  if (dir.substr(0, root.size()) != root) return false;
  // The byte after the prefix must be a slash, so a root of /mnt/d does not claim /mnt/dx.
  return dir.size() == root.size() || dir[root.size()] == '/';
}

void append_components(std::string_view text, std::vector<std::string>& out) {
  size_t start = 0;
  // The loop runs once past the last byte so the final name is taken: "a//b" gives "a" and "b",
  // while "/" alone gives nothing.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !is_dos_separator(text[end])) ++end;
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::optional<host_location> split_dos_path(std::string_view dos_path, const drive_map& map) {
  host_location where;
  std::string_view rest = dos_path;
  const bool has_drive = rest.size() >= 2 && rest[1] == ':' && is_ascii_letter(rest[0]);
  if (has_drive) {
    where.drive = ascii_upper(rest[0]);
    rest.remove_prefix(2);
  }
  const bool rooted = !rest.empty() && is_dos_separator(rest.front());

  if (has_drive || rooted) {
    // A rooted path with no drive looks up the default drive C here.
    std::optional<std::string> root = map.root_of(where.drive);
    if (!root) return std::nullopt;
    where.base = without_trailing_slashes(*root);
    // With D: mapped to /mnt/d and working directory /mnt/d/music, "D:song" lands under
    // /mnt/d/music, but "D:/song" under /mnt/d.
    if (!rooted && lies_inside(map.working_directory, where.base)) {
      where.base = map.working_directory;
    }
  } else {
    where.base = map.working_directory;
  }
  append_components(rest, where.components);
  return where;
}

std::optional<host_location> split_file_path(std::string_view dos_path, const drive_map& map,
                                             int& error) {
  std::optional<host_location> where = split_dos_path(dos_path, map);
  if (!where) {
    error = ENOENT;
  } else if (where->components.empty()) {
    error = EISDIR;
    where.reset();
  }
  return where;
}

int check_name_lengths(const host_location& where) {
  size_t total = where.base.size();
  for (const std::string& name : where.components) {
    if (name.size() > max_name_length) return ENAMETOOLONG;
    // Each name adds one byte for the slash that joins it.
    total += 1 + name.size();
  }
  return total > max_host_path_length ? ENAMETOOLONG : 0;
}

}  // namespace catlog
