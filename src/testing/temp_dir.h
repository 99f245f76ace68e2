#pragma once
// A temporary directory for tests that touch the real file system. It is
// removed with everything in it when the object goes away; with `enter`, the
// process works inside it meanwhile.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace catlog::testing {

class temp_dir {
 public:
  explicit temp_dir(bool enter = false);
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_cwd_;
};

// A temporary directory with a folder "drive" in it that a POSIX file system
// maps as drive D:. The file system works in the temporary directory itself,
// or in the drive's folder with `work_in_drive`.
class temp_drive {
 public:
  explicit temp_drive(bool work_in_drive = false);

 private:
  temp_dir dir_;

 public:
  const std::filesystem::path base;
  const std::filesystem::path drive;
  std::unique_ptr<file_system> files;
};

// Whole-file helpers for fixtures; they fail the calling test on error.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace catlog::testing
