// The drive map a POSIX process takes from its environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/posix/posix_file_system.h"

namespace catlog {
namespace {

// Sets or clears an environment variable for the life of the object.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~scoped_env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DriveMapFromEnvironment, ReadsDosdriveVariables) {
  char pattern[] = "/tmp/catlog-drive-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::filesystem::canonical(pattern).string();
  {
    scoped_env c("DOSDRIVE_C", nullptr);
    scoped_env q("DOSDRIVE_Q", (std::string(pattern) + "//").c_str());
    scoped_env r("DOSDRIVE_R", "");
    drive_map map = drive_map_from_environment();
    EXPECT_EQ(map.root_of('C'), "/");
    EXPECT_EQ(map.root_of('Q'), dir);
    EXPECT_EQ(map.root_of('R'), std::nullopt);
    EXPECT_EQ(map.root_of('D'), std::nullopt);
    EXPECT_EQ(map.working_directory, std::filesystem::current_path().string());
  }
  {
    scoped_env c("DOSDRIVE_C", pattern);
    EXPECT_EQ(drive_map_from_environment().root_of('C'), dir);
  }
  std::filesystem::remove(pattern);
}

}  // namespace
}  // namespace catlog
