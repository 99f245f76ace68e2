// The catlog command.

#include <vector>

#include "catlogt.h"
#include "platform/console.h"
#include "platform/posix_file_system.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  catlog::stdio_console con;
  auto fs = catlog::make_posix_file_system(catlog::drive_map_from_environment());
  // The POSIX file system may be searched from several threads.
  return catlog::catlog_main(args, *fs, con, catlog::scan_threads_for_host());
}
