// The scanner on real directory trees through the POSIX file system: things
// the in-memory file system cannot show (links, FIFOs, sparse files, the host's
// own name rules).
// Not built on Windows: builds its trees with FIFOs, POSIX modes and sparse files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/scanner.h"
#include "platform/posix/posix_file_system.h"
#include "testing/run_scan.h"
#include "testing/temp_dir.h"

namespace catlog {
namespace {

namespace fs = std::filesystem;

// A temporary directory that is the root of drive D: and the working
// directory of the file system under test.
class ScannerTree : public ::testing::Test {
 protected:
  static void make_file(const fs::path& path, const std::string& bytes = "") {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  using result = testing::scan_result;
  result scan(std::string_view prefix) { return testing::run_scan(*files_, prefix); }

  testing::temp_drive disk_{true};
  const fs::path& base_ = disk_.base;
  const fs::path& drive_ = disk_.drive;
  std::unique_ptr<file_system>& files_ = disk_.files;
};

TEST_F(ScannerTree, FollowsLinksOnceAndSkipsWhatIsNoPlainFileOrDirectory) {
  fs::create_directory(drive_ / "a");
  make_file(drive_ / "a" / "one.mp3", "abc");
  fs::create_directory_symlink("..", drive_ / "a" / "up");     // back to the drive's root
  fs::create_directory_symlink(".", drive_ / "a" / "itself");  // back to a itself
  fs::create_directory(base_ / "outside");
  make_file(base_ / "outside" / "two.mp3", "12345");
  fs::create_directory_symlink("../outside", drive_ / "far");  // elsewhere: followed
  fs::create_symlink("nowhere.mp3", drive_ / "dangling.mp3");
  ASSERT_EQ(::mkfifo((drive_ / "pipe.mp3").c_str(), 0644), 0) << std::strerror(errno);
  make_file(drive_ / "line\nend.mp3");
  make_file(drive_ / ".hidden.mp3");

  result r = scan("D:\\");
  // A name no DOS directory can hold is said; a dot-name is skipped in silence.
  EXPECT_EQ(r.err, "D:\\: 1 name skipped, holding a backslash or a control character\n");
  EXPECT_EQ(r.outcome, scan_outcome::complete);
  EXPECT_EQ(r.titles, (std::vector<std::string>{"two.mp3", "one.mp3"}));
  EXPECT_EQ(r.sizes, (std::vector<uint64_t>{5, 3}));
}

// A link into /proc (or a drive mapped onto it) would walk the kernel's
// state, without end. Such a folder is reported and not entered, on one
// thread and on several.
TEST_F(ScannerTree, DoesNotEnterAKernelFileSystem) {
  if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc here";
  make_file(drive_ / "song.mp3");
  fs::create_directory_symlink("/proc", drive_ / "proc");
  for (unsigned threads : {1u, 4u}) {
    result r = testing::run_scan(*files_, "D:\\", static_cast<size_t>(-1), threads);
    EXPECT_EQ(r.err, "D:\\proc\\: A file system of the kernel's state, not of files\n") << threads;
    EXPECT_EQ(r.outcome, scan_outcome::incomplete) << threads;
    EXPECT_EQ(r.titles, std::vector<std::string>{"song.mp3"}) << threads;
  }
  result top = testing::run_scan(*files_, "D:\\proc\\");
  EXPECT_EQ(top.err, "D:\\proc\\: A file system of the kernel's state, not of files\n");
  EXPECT_TRUE(top.titles.empty());
}

TEST_F(ScannerTree, KeepsTheFullSizeOfAFileBeyondFourGibibytes) {
  const off_t size = (off_t{5} << 30) + 7;
  int fd = ::open((drive_ / "Big.MP3").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  int rc = ::ftruncate(fd, size);
  int error = errno;
  ::close(fd);
  if (rc != 0) GTEST_SKIP() << "no sparse file of 5 GiB here: " << std::strerror(error);

  result r = scan("D:");
  EXPECT_EQ(r.outcome, scan_outcome::complete);
  EXPECT_EQ(r.titles, std::vector<std::string>{"big.mp3"});
  EXPECT_EQ(r.sizes, std::vector<uint64_t>{static_cast<uint64_t>(size)});
  EXPECT_EQ(r.namelength, 7);
}

TEST_F(ScannerTree, ReportsABranchDeeperThanThePathLimitAndGoesOn) {
  // D:\ and ten levels of 100 characters and "\" make 1013 characters; the
  // eleventh level's prefix (1114) is too long to search.
  const std::string name(100, 'd');
  fs::path dir = drive_;
  std::string prefix = "D:\\";
  std::string too_long;
  for (int level = 1; level <= 11; ++level) {
    dir /= name;
    prefix += name + "\\";
    fs::create_directory(dir);
    make_file(dir / ("level" + std::to_string(level) + ".mp3"));
    if (level == 11) too_long = prefix;
  }
  make_file(drive_ / "zz.mp3");

  result r = scan("D:\\");
  EXPECT_EQ(r.err, too_long + ": " + std::strerror(ENAMETOOLONG) + "\n");
  EXPECT_EQ(r.outcome, scan_outcome::incomplete);
  // Each level's song is found after the level below it, so the chain, last
  // found first, runs from the top down.
  std::vector<std::string> expected = {"zz.mp3"};
  for (int level = 1; level <= 10; ++level)
    expected.push_back("level" + std::to_string(level) + ".mp3");
  EXPECT_EQ(r.titles, expected);
}

TEST_F(ScannerTree, ReportsADirectoryThatCannotBeRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not keep root out of a directory";
  fs::create_directory(drive_ / "locked");
  make_file(drive_ / "locked" / "hidden.mp3");
  make_file(drive_ / "open.mp3");
  fs::permissions(drive_ / "locked", fs::perms::none);

  result r = scan("D:\\");
  EXPECT_EQ(r.err, std::string("D:\\locked\\: ") + std::strerror(EACCES) + "\n");
  EXPECT_EQ(r.outcome, scan_outcome::incomplete);
  EXPECT_EQ(r.titles, std::vector<std::string>{"open.mp3"});
}

}  // namespace
}  // namespace catlog
