#pragma once
// A temporary directory for tests that touch the real file system. It is
// removed with everything in it when the object goes away; with `enter`, the
// process works inside it meanwhile.

#include <string>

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

// Whole-file helpers for fixtures; they fail the calling test on error.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace catlog::testing
