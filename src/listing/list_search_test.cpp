#include "listing/list_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"

namespace catlog {
namespace {

// Each test runs in a fresh directory of its own, as found.txt is always
// written to the current directory.
class ListSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    old_dir_ = cwd;
    std::string templ = (std::filesystem::temp_directory_path() / "catlog-search-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    drive_map map;
    map.root_of = [](char) { return std::optional<std::string>(); };
    map.working_directory = dir_;
    fs_ = make_posix_file_system(map);
  }

  void TearDown() override {
    if (!old_dir_.empty()) {
      EXPECT_EQ(::chdir(old_dir_.c_str()), 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  static std::optional<std::string> read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  bool search(const std::string& list, int32_t maxfinds, const std::string& pattern) {
    return search_list(list, maxfinds, pattern, *fs_, con_);
  }

  std::string dir_;
  std::string old_dir_;
  std::unique_ptr<file_system> fs_;
  captured_console con_;
};

// Lines as a list file holds them: CR LF line ends.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A copied line as found.txt holds it: "%-62.62s\n" of the line with its line
// end, each line end then written as CR LF.
std::string found(const std::string& line_with_lf) {
  std::string field = line_with_lf.substr(0, 62);
  field.resize(62, ' ');
  field += '\n';
  std::string bytes;
  for (char c : field) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return bytes;
}

const std::vector<std::string> sample_list = {
    "*Available on #songharbor!",
    "Filename                   size  channel ",
    "*------------------------------------------------------------------------------",
    "abbey road - come together.mp3        300 bytes #SongHarbor",
    "beatles - help.mp3        500 bytes #SongHarbor Live",
    "*Total:2    Files          800 bytes",
    "*List made by the original #SONGHARBOR script. Accept no substitutes!",
    "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!",
};

TEST_F(ListSearch, WritesEachLineCutOrFilledTo62Characters) {
  const std::string below(40, 'b');  // 41 characters with the line end
  const std::string at(61, 'c');     // 62
  const std::string above(70, 'd');  // 71
  write_file("list.txt", crlf({below, at, above}));
  ASSERT_TRUE(search("list.txt", 10, "*"));
  EXPECT_EQ(con_.out_text, "File to read list.txt, Max finds 10, Searchstring *\n");
  EXPECT_EQ(con_.err_text, "");
  const std::string expected = below + "\r\n" + std::string(21, ' ') + "\r\n" +  // a line of blanks
                               at + "\r\n" + "\r\n" +                            // an empty line
                               std::string(62, 'd') + "\r\n";                    // no own line end
  EXPECT_EQ(read_file("found.txt"), expected);
}

struct search_case {
  const char* what;
  std::string list;
  int32_t maxfinds;
  std::string pattern;
  std::string expected;
};

TEST_F(ListSearch, CopiesMatchingLines) {
  const std::string five = crlf({"x1 beatles", "*x beatles", "x2 beatles", "x3 beatles", "y stones",
                                 "x4 beatles", "x5 beatles"});
  const std::string sample = crlf(sample_list);
  const search_case cases[] = {
      {"only the first two of five", five, 2, "*beatles*",
       found("x1 beatles\n") + found("x2 beatles\n")},
      {"the column header matches", sample, 10, "*filename*", found(sample_list[1] + "\n")},
      {"comment lines are never copied", sample, 10, "*",
       found(sample_list[1] + "\n") + found(sample_list[3] + "\n") + found(sample_list[4] + "\n")},
      {"a pattern only a comment line matches", sample, 10, "*substitutes*", ""},
      {"letter case is ignored", sample, 10, "*BEATLES*", found(sample_list[4] + "\n")},
      {"the line end is part of the line", sample, 10, "*harbor", ""},
      {"CR LF reads as one line end", sample, 10, "*harbor?", found(sample_list[3] + "\n")},
      {"an empty list", "", 10, "*", ""},
      {"an empty pattern", sample, 10, "", ""},
      {"maxfinds 0", sample, 0, "*", ""},
      {"a last line without a line end", "a.mp3\r\nbeatles.mp3", 10, "*beatles*",
       found("beatles.mp3")},
  };
  for (const search_case& c : cases) {
    write_file("list.txt", c.list);
    write_file("found.txt", "an older result\r\n");
    EXPECT_TRUE(search("list.txt", c.maxfinds, c.pattern)) << c.what;
    EXPECT_EQ(read_file("found.txt"), c.expected) << c.what;
  }
  EXPECT_EQ(con_.err_text, "");
}

TEST_F(ListSearch, NegativeMaxFindsPrintsAsUnsignedAndCopiesNothing) {
  write_file("list.txt", crlf(sample_list));
  ASSERT_TRUE(search("list.txt", -1, "*"));
  EXPECT_EQ(con_.out_text, "File to read list.txt, Max finds 4294967295, Searchstring *\n");
  EXPECT_EQ(read_file("found.txt"), "");
}

TEST_F(ListSearch, MissingListLeavesFoundTxtAlone) {
  EXPECT_FALSE(search("nothere.txt", 5, "*x*"));
  EXPECT_EQ(con_.out_text,
            "File to read nothere.txt, Max finds 5, Searchstring *x*\n"
            "Not able to open file nothere.txt\n");
  EXPECT_EQ(read_file("found.txt"), std::nullopt);

  write_file("found.txt", "an older result\r\n");
  EXPECT_FALSE(search("nothere.txt", 5, "*x*"));
  EXPECT_EQ(read_file("found.txt"), "an older result\r\n");
  EXPECT_EQ(con_.err_text, "");
}

TEST_F(ListSearch, ReportsFoundTxtThatCannotBeCreated) {
  write_file("list.txt", crlf(sample_list));
  ASSERT_EQ(::mkdir("found.txt", 0777), 0);
  EXPECT_FALSE(search("list.txt", 5, "*"));
  EXPECT_EQ(con_.err_text, "cant create found.txt: " + std::string(std::strerror(EISDIR)) + "\n");
}

// A file system whose list breaks off with a read error after some lines.
class failing_read_fs final : public file_system {
 public:
  explicit failing_read_fs(file_system& real) : real_(real) {}
  std::unique_ptr<dir_search> find_first(std::string_view text, uint8_t mask, int& error) override {
    return real_.find_first(text, mask, error);
  }
  std::unique_ptr<byte_source> open_read(std::string_view, int&) override {
    class source final : public byte_source {
     public:
      ssize_t read(char* buffer, size_t size, int& error) override {
        if (sent_) {
          error = EIO;
          return -1;
        }
        sent_ = true;
        const std::string_view text = "x1 beatles\r\nx2 beatles\r\n";
        size_t n = std::min(size, text.size());
        std::copy_n(text.data(), n, buffer);
        return static_cast<ssize_t>(n);
      }
      bool sent_ = false;
    };
    return std::make_unique<source>();
  }
  std::optional<std::string> host_path_for_create(std::string_view path, int& error) override {
    return real_.host_path_for_create(path, error);
  }
  std::optional<std::string> host_path(std::string_view path, int& error) override {
    return real_.host_path(path, error);
  }

 private:
  file_system& real_;
};

TEST_F(ListSearch, ReadErrorKeepsTheOlderResult) {
  write_file("found.txt", "an older result\r\n");
  failing_read_fs fs(*fs_);
  EXPECT_FALSE(search_list("list.txt", 10, "*beatles*", fs, con_));
  EXPECT_EQ(con_.err_text, "cant read list.txt: " + std::string(std::strerror(EIO)) + "\n");
  EXPECT_EQ(read_file("found.txt"), "an older result\r\n");
}

}  // namespace
}  // namespace catlog
