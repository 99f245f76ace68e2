// The drive map a POSIX process takes from its environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_advice.h"
#include "platform/posix/posix_file_system.h"

namespace catlog {
namespace {

// Sets or clears an environment variable for the life of the object.
class scoped_env {
 public:
  // Remembers the variable's current value before changing it, so the destructor can put it back;
  // a null `value` clears the variable.
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restores the saved value, or unsets the variable when it was not set at construction.
  ~scoped_env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Keeps the caller's pointer, not a copy, so the name must outlive the object; the tests pass
  // string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Unset DOSDRIVE_C still maps C to "/", a set variable maps to its canonical directory, and an
// empty one maps nothing.
TEST(DriveMapFromEnvironment, ReadsDosdriveVariables) {
  char pattern[] = "/tmp/catlog-drive-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::filesystem::canonical(pattern).string();
  {
    scoped_env c("DOSDRIVE_C", nullptr);
    // Trailing slashes are added on purpose: the root must still equal the canonical path.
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
    // A set DOSDRIVE_C replaces the default root of "/".
    scoped_env c("DOSDRIVE_C", pattern);
    EXPECT_EQ(drive_map_from_environment().root_of('C'), dir);
  }
  std::filesystem::remove(pattern);
}

// A variable named in other letter case maps nothing; the advice for its
// drive names it and says how to spell it.
TEST(DriveMapFromEnvironment, NamesAVariableInOtherLetterCase) {
  scoped_env lower("dosdrive_q", "/tmp");
  scoped_env mixed("Dosdrive_R", "/tmp");
  scoped_env right("DOSDRIVE_S", "/tmp");
  // DOSDRIVE_S is spelt right, so this wrong-cased twin is not reported as a misspelling.
  scoped_env also_wrong("dosdrive_s", "/tmp");
  scoped_env unset("DOSDRIVE_Q", nullptr);
  scoped_env unset_r("DOSDRIVE_R", nullptr);
  scoped_env empty("DOSDRIVE_U", "");  // unmapped, but spelt right
  const drive_map map = drive_map_from_environment();
  EXPECT_EQ(map.root_of('Q'), std::nullopt);
  EXPECT_EQ(map.misspelled('Q'), "dosdrive_q");
  EXPECT_EQ(map.misspelled('R'), "Dosdrive_R");
  EXPECT_EQ(map.misspelled('S'), std::nullopt);  // mapped as it should be
  EXPECT_EQ(map.misspelled('T'), std::nullopt);
  EXPECT_EQ(map.misspelled('U'), std::nullopt);
  const std::unique_ptr<file_system> fs = make_posix_file_system(map);
  EXPECT_EQ(fs->advice().missing_drive('Q'),
            "drive Q: is not mapped: dosdrive_q is set, but the variable is DOSDRIVE_Q, in "
            "capitals");
  EXPECT_EQ(fs->advice().missing_drive('T'),
            "drive T: is not mapped; set DOSDRIVE_T to the host folder it stands for");
}

// "65" parses to 65, then fails the final `n <= 64` check; the long number returns 0 once n passes
// 64, before it can overflow.
TEST(PosixHost, ThreadsFromTheEnvironment) {
  const std::vector<std::pair<const char*, unsigned>> cases = {
      {nullptr, 0}, {"", 0},   {"0", 0}, {"1", 1},  {"4", 4},
      {"64", 64},   {"65", 0}, {"x", 0}, {"2x", 0}, {"99999999999999999999", 0}};
  for (const auto& [text, threads] : cases) {
    EXPECT_EQ(threads_from_environment(text), threads) << (text ? text : "unset");
  }
}

}  // namespace
}  // namespace catlog
