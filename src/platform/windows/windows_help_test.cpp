#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "driver.h"
#include "help.h"
#include "platform/host.h"

namespace catlog {
namespace {

// The program built for Windows prints the Windows help: drive letters as
// Windows has them and patterns in double quotes, no DOSDRIVE_X and no
// single quotes, which cmd.exe would pass on as part of the pattern.
TEST(WindowsHost, HelpSpeaksOfWindowsDrivesAndQuotes) {
  auto fs = make_host_file_system();
  captured_console con;
  const std::vector<std::string_view> args = {"--help"};
  EXPECT_EQ(catlog_main(args, *fs, con), exit_done);
  EXPECT_EQ(con.out_text, help_text(windows_advice()));
  EXPECT_EQ(con.out_text.find("DOSDRIVE"), std::string::npos);
  EXPECT_EQ(con.out_text.find("'*"), std::string::npos);
}

}  // namespace
}  // namespace catlog
