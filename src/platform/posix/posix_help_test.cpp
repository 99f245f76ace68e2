#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "driver.h"
#include "help.h"
#include "platform/host.h"

namespace catlog {
namespace {

// The program built for a POSIX host prints the POSIX help: the drive map of
// the DOSDRIVE_X variables and patterns in single quotes, which the shell
// leaves alone.
TEST(PosixHost, HelpSpeaksOfTheDriveMapAndSingleQuotes) {
  auto fs = make_host_file_system();
  captured_console con;
  const std::vector<std::string_view> args = {"--help"};
  EXPECT_EQ(catlog_main(args, *fs, con), exit_done);
  EXPECT_EQ(con.out_text, help_text(posix_advice()));
  EXPECT_NE(con.out_text.find("DOSDRIVE_X"), std::string::npos);
  EXPECT_EQ(con.out_text.find("\"*"), std::string::npos);
}

}  // namespace
}  // namespace catlog
