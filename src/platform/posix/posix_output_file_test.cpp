// Writing on a real disk: where a file goes when its path is a link, a
// stream or a device; what a kill leaves behind; what the permissions of the
// file and its folder allow.
#include "platform/posix/posix_output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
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
  auto file = posix_output_file::create(path, kind);
  if (!file) return "error " + error_text(file.error().code());
  int error = 0;
  if (!(*file)->write(bytes.data(), bytes.size(), error)) return "error " + error_text(error);
  const status committed = (*file)->commit();
  if (!committed.ok()) return "error " + error_text(committed.code());
  return "ok";
}

// replace() in a child process whose files may not grow past `limit` bytes,
// so that the write fails part way, as on a full disk; what it returned.
std::string replace_beyond_limit(const std::string& path, const std::string& bytes, rlim_t limit) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const struct rlimit size_limit = {limit, limit};
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    const std::string result =
        ::setrlimit(RLIMIT_FSIZE, &size_limit) == 0 ? replace(path, bytes) : "no limit";
    const ssize_t ignored = ::write(report[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(report[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
  return result;
}

ino_t inode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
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

// A regular file is replaced through a temporary wherever it lies, though
// its path begins with /dev/ or /proc/: a write that fails part way leaves
// the older file whole.
TEST(PosixOutputFile, RegularFileIsReplacedWhateverItsPathSays) {
  char shm_pattern[] = "/dev/shm/catlog-XXXXXX";
  const bool have_shm = ::access("/dev/shm", W_OK) == 0 && ::mkdtemp(shm_pattern) != nullptr;
  const std::string shm_dir = have_shm ? shm_pattern : "";
  temp_dir dir;
  struct place {
    const char* what;
    std::string folder;
  };
  std::vector<place> places = {{"below /proc/self/root", "/proc/self/root" + dir.path()}};
  if (have_shm) places.push_back({"on /dev/shm", shm_dir});
  const std::string older(10000, 'o');
  for (const place& p : places) {
    ASSERT_EQ(::access(p.folder.c_str(), W_OK), 0) << p.what;
    const std::string path = p.folder + "/list.txt";
    write_file(path, older);
    const ino_t before = inode_of(path);
    EXPECT_EQ(replace_beyond_limit(path, std::string(8192, 'n'), 4096),
              "error " + std::string(std::strerror(EFBIG)))
        << p.what;
    const std::string kept = read_file(path);
    EXPECT_EQ(kept.size(), older.size()) << p.what;
    EXPECT_TRUE(kept == older) << p.what;
    EXPECT_EQ(replace(path, "newer"), "ok") << p.what;
    EXPECT_EQ(read_file(path), "newer") << p.what;
    EXPECT_NE(inode_of(path), before) << p.what << ": written in place";
    EXPECT_EQ(names_in(p.folder), std::vector<std::string>{"list.txt"}) << p.what;
  }
  if (have_shm) std::filesystem::remove_all(shm_dir);
  if (!have_shm) GTEST_SKIP() << "no writable /dev/shm here; only /proc/self/root was tried";
}

// What a kernel link leads to belongs to an open descriptor: it is written
// in place and continued at its end, whatever file its link text names. A
// shell's ">> log" behind it is never replaced nor cut; a deleted file gets
// no new name.
TEST(PosixOutputFile, DescriptorLinksContinueTheirOwnFile) {
  temp_dir dir;
  struct stream {
    const char* what;
    std::string prefix;
    bool deleted;
  };
  const std::vector<stream> streams = {
      {"/dev/fd/N", "/dev/fd/", false},
      {"/proc/self/fd/N", "/proc/self/fd/", false},
      {"/dev/fd/N of a deleted file", "/dev/fd/", true},
  };
  for (const stream& s : streams) {
    const std::string log = dir / "log";
    write_file(log, "a line of the log\n");
    const ino_t before = inode_of(log);
    // Read and write, so that the test can read back what it holds.
    const int fd = ::open(log.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (s.deleted) ::unlink(log.c_str());
    EXPECT_EQ(replace(s.prefix + std::to_string(fd), "the list\n"), "ok") << s.what;
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_ino, before) << s.what;
    EXPECT_EQ(st.st_nlink, s.deleted ? 0u : 1u) << s.what;
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), st.st_size);
    EXPECT_EQ(bytes, "a line of the log\nthe list\n") << s.what;
    ::close(fd);
    EXPECT_EQ(names_in(dir.path()),
              s.deleted ? std::vector<std::string>{} : std::vector<std::string>{"log"})
        << s.what;
    ::unlink(log.c_str());
  }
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
        auto file = posix_output_file::create(path, kind);
        if (!file || !(*file)->write("part", 4, error)) ::_exit(2);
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
  // A writable list in a folder that takes no new file is not written in
  // place, where a failed write would cut it short: it is refused and stays.
  ASSERT_EQ(::mkdir((dir / "closed").c_str(), 0755), 0);
  write_file(dir / "closed/list.txt", "older");
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0555), 0);
  for (temporaries kind : {temporaries::unnamed, temporaries::named}) {
    EXPECT_EQ(
        replace(dir / "closed/list.txt", "newer", kind),
        "error the folder does not allow a temporary file: " + std::string(std::strerror(EACCES)));
    EXPECT_EQ(read_file(dir / "closed/list.txt"), "older");
  }
  EXPECT_EQ(replace(dir / "closed/other.txt", "x"), std::string("error ") + std::strerror(EACCES));
  EXPECT_EQ(names_in(dir / "closed"), std::vector<std::string>{"list.txt"});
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
