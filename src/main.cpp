// The catlog command.

#include <vector>

#include "driver.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words = catlog::host_arguments(argc, argv);
  // The views point into words, which lives until main returns, so args stays valid throughout
  // catlog_main.
  const std::vector<std::string_view> args(words.begin(), words.end());
  auto con = catlog::make_host_console();
  auto fs = catlog::make_host_file_system();
  return catlog::catlog_main(args, *fs, *con);
}
