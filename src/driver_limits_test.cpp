// The catalogue job within tight process limits: the deepest tree the path
// limit allows, walked by the threads, with a 256 KB stack and 64
// descriptors.
// Not built on Windows: runs the job in a forked child under POSIX process limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testing/temp_dir.h"

namespace catlog {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool stack_frames_as_shipped = false;  // a sanitizer's frames are larger
#else
constexpr bool stack_frames_as_shipped = true;
#endif

using testing::read_file;
using testing::temp_dir;
using testing::write_file;

// `chains` subtrees under music/, the first `deep` of them chains of folders
// as deep as the path limit allows, the others one folder; a song at the
// bottom of each, and a drives.ini that lists music/.
void make_deepest_trees(const temp_dir& dir, int chains, int deep) {
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  for (int t = 0; t < chains; ++t) {
    std::string path = dir / "music";
    std::string prefix = "D:\\";
    std::string name = "t" + std::to_string(100 + t);
    const size_t limit = t < deep ? 1020 : prefix.size() + name.size() + 1;
    for (; prefix.size() + name.size() + 1 <= limit; name = "d") {
      path += "/" + name;
      prefix += name + "\\";
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    }
    write_file(path + "/bottom" + std::to_string(100 + t) + ".mp3", "x");
  }
  write_file(dir / "drives.ini", "1=D:\\\r\n");
}

// Runs the catalogue job in `dir` under the shell's `limits`.
void expect_catalogue_of_every_chain(const temp_dir& dir, int chains, const std::string& limits) {
  const std::string command =
      limits + " && DOSDRIVE_D='" + dir.path() + "/music' exec '" + CATLOG_BINARY + "' -c list.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << limits << ": killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << limits;
  const std::string list = read_file(dir / "list.txt");
  for (int t = 0; t < chains; ++t) {
    EXPECT_NE(list.find("bottom" + std::to_string(100 + t) + ".mp3"), std::string::npos) << t;
  }
}

TEST(DriverLimits, DeepestTreesOnEveryThreadWithA256KStackAnd64Descriptors) {
  if (!stack_frames_as_shipped) GTEST_SKIP() << "stack use differs under a sanitizer";
  // More subtrees than the walk lays out before its threads start (sixteen
  // per thread, at most four threads), so that threads walk the deep ones,
  // holding a search open at every level.
  constexpr int chains = 72;
  temp_dir dir;
  make_deepest_trees(dir, chains, 2);
  expect_catalogue_of_every_chain(dir, chains, "ulimit -s 256 && ulimit -n 64");
}

}  // namespace
}  // namespace catlog
