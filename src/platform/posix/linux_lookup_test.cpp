// Lookups on Linux when reading a directory fails: a seccomp filter makes
// every getdents64 fail in a child process.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "testing/temp_dir.h"

namespace catlog {
namespace {

#if defined(__x86_64__)
constexpr unsigned this_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned this_arch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned this_arch = 0;
#endif

// From now on getdents64 fails with `error` in this process.
bool fail_directory_reads(int error) {
  struct sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getdents64, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog filter = {sizeof program / sizeof program[0], program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// A name not found as written is looked for in other letter case by reading
// its directory; when that read fails, the failure is what is reported, not
// a missing name.
TEST(LinuxLookup, AFailedReadInACaseBlindLookupIsReportedAsItself) {
  if (this_arch == 0) GTEST_SKIP() << "no seccomp filter written for this machine";
  testing::temp_dir dir;
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    drive_map map;
    map.root_of = [root = dir.path()](char) { return std::optional<std::string>(root); };
    map.working_directory = dir.path();
    auto fs = make_posix_file_system(map);
    if (!fail_directory_reads(EIO)) ::_exit(2);
    int error = 0;
    if (fs->find_first("D:\\MUSIC\\*.*", 0x31, error)) ::_exit(3);
    ::_exit(error == EIO ? 0 : error == ENOENT ? 4 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), 4) << "reported as not found";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace catlog
