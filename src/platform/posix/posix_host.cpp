// The POSIX host: its file system under the drive map of the environment,
// and standard output and error as file descriptors 1 and 2.
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/ascii.h"
#include "platform/host.h"
#include "platform/posix/posix_file_system.h"
#include "platform/short_name.h"
#include "platform/short_name_file_system.h"

extern char** environ;

namespace catlog {

namespace {

// "/a/b/" and "/a/b" name the same directory; only "/" keeps its slash.
std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a failing terminal
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

class stdio_console final : public console {
 public:
  void out(std::string_view text) override { write_all(STDOUT_FILENO, text); }
  void err(std::string_view text) override { write_all(STDERR_FILENO, text); }
  unsigned err_terminal_width() const override {
    if (!::isatty(STDERR_FILENO)) return 0;
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
  }
};

}  // namespace

drive_map drive_map_from_environment() {
  drive_map map;
  std::array<char, PATH_MAX> buffer;
  if (getcwd(buffer.data(), buffer.size())) map.working_directory = buffer.data();
  const std::string cwd = map.working_directory;

  std::array<std::optional<std::string>, 26> roots;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string variable = std::string("DOSDRIVE_") + drive;
    const char* value = std::getenv(variable.c_str());
    std::optional<std::string>& root = roots[drive - 'A'];
    if (value && *value) {
      std::string dir = value;
      if (dir.front() != '/') dir = cwd + "/" + dir;
      // The working directory is compared with the roots as text, and getcwd
      // reports the path without links; so do the same for the roots.
      if (realpath(dir.c_str(), buffer.data())) dir = buffer.data();
      root = without_trailing_slashes(std::move(dir));
    } else if (drive == 'C') {
      root = "/";
    }
  }
  // A variable whose name differs from DOSDRIVE_X only in letter case maps
  // nothing, which a person who wrote it would not expect.
  std::array<std::optional<std::string>, 26> misspelled;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view name =
        std::string_view(*entry).substr(0, std::string_view(*entry).find('='));
    if (name.size() != 10 || !equal_ignoring_case(name.substr(0, 9), "DOSDRIVE_") ||
        name.starts_with("DOSDRIVE_") || !is_ascii_letter(name[9])) {
      continue;
    }
    const char drive = ascii_upper(name[9]);
    if (!roots[drive - 'A']) misspelled[drive - 'A'] = std::string(name);
  }
  map.misspelled = [misspelled](char drive) -> std::optional<std::string> {
    if (drive < 'A' || drive > 'Z') return std::nullopt;
    return misspelled[drive - 'A'];
  };
  map.root_of = [roots](char drive) -> std::optional<std::string> {
    if (drive < 'A' || drive > 'Z') return std::nullopt;
    return roots[drive - 'A'];
  };
  return map;
}

std::unique_ptr<file_system> make_host_file_system(bool long_names) {
  std::unique_ptr<file_system> fs = make_posix_file_system(
      drive_map_from_environment(), threads_from_environment(std::getenv("CATLOG_THREADS")));
  if (long_names) return fs;
  return std::make_unique<short_name_file_system>(std::move(fs));
}

std::unique_ptr<file_system> make_host_file_system() {
  return make_host_file_system(!long_names_disabled(std::getenv("LFN")));
}

std::vector<std::string> host_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

const host_advice& host_advice_texts() { return posix_advice(); }

std::unique_ptr<console> make_host_console() { return std::make_unique<stdio_console>(); }

}  // namespace catlog
