// The catalogue job at a terminal: a person watching gets a summary line on
// standard error; a script reading a pipe gets nothing extra.
// Not built on Windows: needs a POSIX pseudo-terminal and a forked child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace catlog {
namespace {

using testing::temp_dir;
using testing::write_file;

// Runs catlog -c list.txt in `dir` with standard error on `err_fd` and
// standard output on /dev/null; returns the exit status.
int run_catalogue(const std::string& dir, int err_fd, int close_in_child = -1) {
  const std::string drive = "DOSDRIVE_D=" + dir + "/music";
  pid_t pid = ::fork();
  if (pid == 0) {
    if (close_in_child >= 0) ::close(close_in_child);
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(null, 1);
    ::dup2(err_fd, 2);
    const char* argv[] = {CATLOG_BINARY, "-c", "list.txt", nullptr};
    const char* envp[] = {drive.c_str(), nullptr};
    ::execve(CATLOG_BINARY, const_cast<char**>(argv), const_cast<char**>(envp));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void make_collection(const temp_dir& dir) {
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "music/Beatles").c_str(), 0755), 0);
  write_file(dir / "music/Beatles/Help.mp3", std::string(1500, 'x'));
  write_file(dir / "music/one.mp3", std::string(500, 'x'));
  write_file(dir / "drives.ini", "1=D:\\\r\n");
}

// Everything the other end of a terminal or pipe has to read.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    struct pollfd ready = {fd, POLLIN, 0};
    if (::poll(&ready, 1, 2000) <= 0) break;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;  // a terminal whose other side closed reads EIO
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

TEST(DriverAtATerminal, SummaryOnATerminalOnly) {
  temp_dir dir;
  make_collection(dir);

  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_EQ(run_catalogue(dir.path(), terminal, master), 0);
  ::close(terminal);
  const std::string shown = drain(master);
  ::close(master);
  // The terminal turns the line end into CR LF.
  EXPECT_EQ(shown, "2 songs, 2.0 kB, in 2 folders; list written to list.txt\r\n");

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(run_catalogue(dir.path(), pipe_ends[1], pipe_ends[0]), 0);
  ::close(pipe_ends[1]);
  EXPECT_EQ(drain(pipe_ends[0]), "");
  ::close(pipe_ends[0]);
}

}  // namespace
}  // namespace catlog
