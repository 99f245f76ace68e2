// A catalogue made on the host's own file system with long names turned off:
// every title is an 8.3 name, and the list takes the narrow form. The short
// names themselves are the host's business (a Windows file system makes its
// own), so only what every host must give is checked here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/host.h"
#include "platform/short_name.h"

namespace catlog {
namespace {

namespace fs = std::filesystem;

// A fresh folder that the process works in while the object lives.
class work_folder {
 public:
  work_folder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("catlog-lfn-" + std::to_string(random()));
    fs::create_directories(path_);
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~work_folder() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  void write(const fs::path& relative, const std::string& bytes) {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << bytes;
  }
  std::string read(const fs::path& relative) {
    std::ifstream in(path_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // "X:" for the drive the folder lies on; C: where paths have no drive.
  std::string drive() const {
    const std::string text = path_.string();
    return text.size() >= 2 && text[1] == ':' ? text.substr(0, 2) : "C:";
  }

 private:
  fs::path path_;
  fs::path previous_;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(HostShortNames, TitlesAreShortNamesAndTheListIsNarrow) {
  work_folder folder;
  folder.write("music/a.mp3", "123");
  folder.write("music/Come Together.mp3", "12345");
  folder.write("music/song.mp3.bak", "1234567");
  folder.write("music/Long Folder Name/deep song.mp3", "12345678901");
  // Bare "X:" is the drive's current directory, here the work folder.
  folder.write("drives.ini", "[DRIVES]\r\n1=" + folder.drive() + "music\\\r\n");

  std::unique_ptr<file_system> files = make_host_file_system(false);
  captured_console con;
  const std::vector<std::string_view> args = {"-c", "list.txt"};
  ASSERT_EQ(catlog_main(args, *files, con), exit_done) << con.err_text;
  EXPECT_EQ(con.out_text + con.err_text, "");

  const std::vector<std::string> lines = lines_of(folder.read("list.txt"));
  ASSERT_EQ(lines.size(), 9u) << folder.read("list.txt");
  // "Filename" filled to the width of the name column, then twelve blanks.
  EXPECT_LE(lines[1].find("size"), 12u + 12u) << lines[1];
  std::vector<uint64_t> sizes;
  for (size_t i = 3; i < 6; ++i) {
    const std::string title = lines[i].substr(0, lines[i].find(' '));
    EXPECT_TRUE(fits_short_name(title)) << lines[i];
    EXPECT_NE(title.find(".mp3"), std::string::npos) << lines[i];
    std::istringstream fields(lines[i].substr(title.size()));
    uint64_t size = 0;
    fields >> size;
    sizes.push_back(size);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<uint64_t>{3, 5, 11}));
  EXPECT_EQ(lines[3].substr(0, 6), "a.mp3 ");
  // W - 15 is negative, so the count stands left-aligned in 15 - W columns.
  EXPECT_EQ(lines[6].substr(0, 9), "*Total:3 ") << lines[6];
}

}  // namespace
}  // namespace catlog
