// Searches hold few descriptors however deep a walk goes: each level of a
// walk keeps its search open while it walks the level below.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "testing/temp_dir.h"

namespace catlog {
namespace {

constexpr int depth = 300;

// Walks down `levels` nested directories named "d", keeping every search
// open on the way; true when the song at the bottom is found.
bool walk_down(dir_search& search, int levels) {
  dir_entry entry;
  while (search.find_next(entry)) {
    if (levels == 0 && entry.name == "song.mp3") return true;
    if (levels > 0 && entry.name == "d") {
      int error = 0;
      std::unique_ptr<dir_search> below = search.find_first_below(entry, 0x31, error);
      return below && walk_down(*below, levels - 1);
    }
  }
  return false;
}

TEST(PosixSearchLimits, DeepWalkNeedsFewDescriptors) {
  testing::temp_dir dir;
  std::string path = dir.path();
  for (int i = 0; i < depth; ++i) {
    path += "/d";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  }
  testing::write_file(path + "/song.mp3", "x");

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit few = {24, 24};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(2);
    drive_map map;
    map.root_of = [root = dir.path()](char) { return std::optional<std::string>(root); };
    map.working_directory = dir.path();
    auto fs = make_posix_file_system(map);
    int error = 0;
    auto top = fs->find_first("D:\\*.*", 0x31, error);
    ::_exit(top && walk_down(*top, depth) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace catlog
