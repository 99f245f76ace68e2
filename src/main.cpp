// The catlog command.

#include <vector>

#include "catlogt.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto con = catlog::make_host_console();
  auto fs = catlog::make_host_file_system();
  return catlog::catlog_main(args, *fs, *con);
}
