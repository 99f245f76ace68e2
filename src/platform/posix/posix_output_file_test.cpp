// Writing on a real disk: where a file goes when its path is a link, a
// stream or a device; what a kill leaves behind; what the permissions of the
// file and its folder allow.
#include "platform/posix/posix_output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace catlog {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::temp_dir;
using testing::write_file;
using temporaries = posix_output_file::temporaries;

// Writes `bytes` to `path` and commits; "ok" or "error <text>".
std::string replace(const std::string& path, const std::string& bytes,
                    temporaries kind = temporaries::unnamed) {
  int error = 0;
  auto file = posix_output_file::create(path, error, kind);
  if (!file) return std::string("error ") + std::strerror(error);
  if (!file->write(bytes.data(), bytes.size(), error) || !file->commit(error)) {
    return std::string("error ") + std::strerror(error);
  }
  return "ok";
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool is_link(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(PosixOutputFile, LinksAreWrittenThroughAndStay) {
  for (temporaries kind : {temporaries::unnamed, temporaries::named}) {
    temp_dir dir;
    ASSERT_EQ(::mkdir((dir / "www").c_str(), 0755), 0);
    write_file(dir / "www/list.txt", "older");
    ASSERT_EQ(::symlink("www/list.txt", (dir / "list.txt").c_str()), 0);
    ASSERT_EQ(::symlink("list.txt", (dir / "chain.txt").c_str()), 0);
    ASSERT_EQ(::symlink("www/new.txt", (dir / "dangling.txt").c_str()), 0);

    EXPECT_EQ(replace(dir / "list.txt", "newer", kind), "ok");
    EXPECT_TRUE(is_link(dir / "list.txt"));
    EXPECT_EQ(read_file(dir / "www/list.txt"), "newer");
    EXPECT_EQ(replace(dir / "chain.txt", "newest", kind), "ok");
    EXPECT_TRUE(is_link(dir / "chain.txt"));
    EXPECT_EQ(read_file(dir / "www/list.txt"), "newest");
    EXPECT_EQ(replace(dir / "dangling.txt", "made", kind), "ok");
    EXPECT_TRUE(is_link(dir / "dangling.txt"));
    EXPECT_EQ(read_file(dir / "www/new.txt"), "made");

    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"chain.txt", "dangling.txt", "list.txt", "www"}));
    EXPECT_EQ(names_in(dir / "www"), (std::vector<std::string>{"list.txt", "new.txt"}));
  }
}

TEST(PosixOutputFile, StreamsAndDevicesAreWrittenInPlace) {
  temp_dir dir;
  // A link to a device, and a device reached as /dev/fd/N: neither is
  // replaced by a regular file.
  ASSERT_EQ(::symlink("/dev/null", (dir / "null.txt").c_str()), 0);
  EXPECT_EQ(replace(dir / "null.txt", "gone"), "ok");
  EXPECT_TRUE(is_link(dir / "null.txt"));

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(replace("/dev/fd/" + std::to_string(pipe_ends[1]), "through the pipe"), "ok");
  ::close(pipe_ends[1]);
  char buffer[64] = {};
  EXPECT_EQ(::read(pipe_ends[0], buffer, sizeof buffer - 1), 16);
  EXPECT_STREQ(buffer, "through the pipe");
  ::close(pipe_ends[0]);

  // A FIFO that nobody reads fails at once instead of waiting for a reader.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_EQ(replace(dir / "fifo", "x"), std::string("error ") + std::strerror(ENXIO));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "null.txt"}));
}

// A writer killed before its commit leaves the older file and nothing else,
// whether its temporary has a name yet or not.
TEST(PosixOutputFile, KilledWriterLeavesNothingBehind) {
  for (temporaries kind : {temporaries::unnamed, temporaries::named}) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      temp_dir dir;
      write_file(dir / "list.txt", "older");
      const std::string path = dir / "list.txt";
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        int error = 0;
        auto file = posix_output_file::create(path, error, kind);
        if (!file || !file->write("part", 4, error)) ::_exit(2);
        ::raise(signal_number);
        ::_exit(3);  // not reached: the signal ends the process
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"list.txt"})
          << "signal " << signal_number;
      EXPECT_EQ(read_file(path), "older");
    }
  }
}

TEST(PosixOutputFile, ReplacedFileKeepsItsMode) {
  temp_dir dir;
  write_file(dir / "list.txt", "older");
  ASSERT_EQ(::chmod((dir / "list.txt").c_str(), 0640), 0);
  EXPECT_EQ(replace(dir / "list.txt", "newer"), "ok");
  struct stat st;
  ASSERT_EQ(::stat((dir / "list.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Root writes anywhere; these need an ordinary user (CI runs them as one).
TEST(PosixOutputFile, PermissionsRuleAsForAPlainOpenAsOrdinaryUser) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file and folder";
  temp_dir dir;
  // A writable list in a folder that takes no new file is written in place.
  ASSERT_EQ(::mkdir((dir / "closed").c_str(), 0755), 0);
  write_file(dir / "closed/list.txt", "older");
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0555), 0);
  EXPECT_EQ(replace(dir / "closed/list.txt", "newer"), "ok");
  EXPECT_EQ(read_file(dir / "closed/list.txt"), "newer");
  EXPECT_EQ(replace(dir / "closed/other.txt", "x"), std::string("error ") + std::strerror(EACCES));
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0755), 0);

  // A list the user may not write stays, though its folder takes new files.
  write_file(dir / "locked.txt", "older");
  ASSERT_EQ(::chmod((dir / "locked.txt").c_str(), 0444), 0);
  EXPECT_EQ(replace(dir / "locked.txt", "newer"), std::string("error ") + std::strerror(EACCES));
  EXPECT_EQ(read_file(dir / "locked.txt"), "older");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"closed", "locked.txt"}));
}

}  // namespace
}  // namespace catlog
