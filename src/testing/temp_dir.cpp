// Not built on Windows: makes its folders with mkdtemp and POSIX modes.
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/posix/posix_file_system.h"

namespace catlog::testing {

temp_dir::temp_dir(bool enter) {
  // mkdtemp rewrites the trailing XXXXXX in place, so path_ gets the name of the folder it
  // created.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/catlog-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
  if (enter) {
    // The old working directory is saved only when entering; the destructor restores it only when
    // previous_cwd_ is non-empty.
    previous_cwd_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

temp_dir::~temp_dir() {
  // Restored first, so the process is no longer inside the folder being removed.
  if (!previous_cwd_.empty()) std::filesystem::current_path(previous_cwd_);
  std::error_code ignored;
  // Tests may leave directories without permissions behind; give them back.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are skipped because chmod would change their targets; 0700 lets remove_all open and
    // empty each directory.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

// dir_ is declared before base and drive, so it is built first and its path is ready for them.
temp_drive::temp_drive(bool work_in_drive) : base(dir_.path()), drive(base / "drive") {
  std::filesystem::create_directory(drive);
  drive_map map;
  // Only D: is mapped, to the drive folder; any other letter gives nullopt.
  map.root_of = [root = drive.string()](char letter) -> std::optional<std::string> {
    if (letter == 'D') return root;
    return std::nullopt;
  };
  map.working_directory = (work_in_drive ? drive : base).string();
  files = make_posix_file_system(std::move(map));
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat reports a symbolic link itself, so a dangling link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace catlog::testing
