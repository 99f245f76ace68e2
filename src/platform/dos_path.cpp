// PLACEHOLDER until the path mapping lands: every path is a host path.
#include "platform/dos_path.h"

#include <unistd.h>

namespace catlog {

drive_map drive_map_from_environment() {
  drive_map map;
  map.root_of = [](char d) -> std::optional<std::string> {
    if (d == 'C') return std::string("/");
    return std::nullopt;
  };
  char buf[4096];
  if (getcwd(buf, sizeof buf)) map.working_directory = buf;
  return map;
}

std::optional<host_location> split_dos_path(std::string_view dos_path, const drive_map&) {
  return host_location{std::string(dos_path), {}};
}

}  // namespace catlog
