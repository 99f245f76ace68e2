// Not built on Windows: moves into a POSIX temporary folder made by mkdtemp.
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

#include "platform/posix/posix_file_system.h"
#include "testing/memory_file_system.h"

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

// The 62 characters are columns as a fixed-width font shows them: a wide
// character takes two, a combining mark none, a byte that is no UTF-8 one.
// The cut falls between characters and keeps the marks of the last one.
TEST_F(ListSearch, CutsOrFillsEachLineTo62ColumnsBetweenCharacters) {
  struct column_case {
    const char* what;
    std::string line;   // without its line end
    std::string field;  // what found.txt holds for it, line ends as "\n"
  };
  const std::string a59(59, 'a'), a60(60, 'a'), a61(61, 'a');
  std::string wide_31, wide_40;
  for (int i = 0; i < 31; ++i) wide_31 += "東";
  for (int i = 0; i < 40; ++i) wide_40 += "東";
  const std::vector<column_case> cases = {
      {"a wide character that would straddle column 62 goes", a61 + "東京", a61 + " "},
      {"a four-byte one the same", a61 + "😀", a61 + " "},
      {"a wide character ending at column 62", a60 + "東京", a60 + "東"},
      {"room for the line end after it", a59 + "東", a59 + "東\n"},
      {"wide characters only", wide_40, wide_31},
      {"a short line of wide characters", "東京事変.mp3", "東京事変.mp3\n" + std::string(49, ' ')},
      {"a combining mark at column 62 stays with its letter", a61 + "e\u0301xyz", a61 + "e\u0301"},
      {"combining marks take no column", "sigur ro\u0301s",
       "sigur ro\u0301s\n" + std::string(52, ' ')},
      {"a byte that is no UTF-8 takes one", "\xC4rger", "\xC4rger\n" + std::string(56, ' ')},
      {"so does each byte of a cut sequence", a61 + "\xE6\x9D", a61 + "\xE6"},
  };
  for (const column_case& c : cases) {
    write_file("list.txt", crlf({c.line}));
    ASSERT_TRUE(search("list.txt", 10, "*")) << c.what;
    std::string expected;
    for (char b : c.field + "\n") expected += b == '\n' ? std::string("\r\n") : std::string(1, b);
    EXPECT_EQ(read_file("found.txt"), expected) << c.what;
  }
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

// The search reads a list in blocks and passes over lines a block at a time:
// a line across the end of a read, or that decoding changes, is found all
// the same.
TEST_F(ListSearch, FindsLinesAcrossReadsAndDecoding) {
  // The first read takes 64 KiB: "bea" before its end, "tles" after it.
  std::string filler;
  for (int i = 0; filler.size() < 65536 - 40; ++i) filler += "song " + std::to_string(i) + "\r\n";
  const std::string across = std::string(65536 - 3 - filler.size(), 'x') + "beatles.mp3";
  const std::string after_cr = "lone CR: beat\rles.mp3";
  write_file("list.txt", filler + across + "\r\n" + after_cr + "\r\nlast beatles\x1a beatles\r\n");
  ASSERT_TRUE(search("list.txt", 10, "*beatles*"));
  EXPECT_EQ(read_file("found.txt"),
            found(across + "\n") + found("lone CR: beatles.mp3\n") + found("last beatles"));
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

// The older found.txt answered someone else: once the list is open it goes,
// and a search that then fails leaves no result at all.
TEST(ListSearchFaults, FailedSearchLeavesNoOlderResult) {
  memory_file_system fs;
  fs.add_text_file("C:\\list.txt", "x1 beatles\r\nx2 beatles\r\nx3 beatles\r\n");
  fs.add_text_file("C:\\found.txt", "an older result\r\n");
  fs.inject({memory_file_system::fault_point::read, "C:\\list.txt", EIO, 20});
  captured_console con;
  EXPECT_FALSE(search_list("list.txt", 10, "*beatles*", fs, con));
  EXPECT_EQ(con.err_text, "cant read list.txt: " + std::string(std::strerror(EIO)) + "\n");
  EXPECT_EQ(fs.content_of("C:\\found.txt"), std::nullopt);
  EXPECT_EQ(fs.names_in("C:\\"), (std::vector<std::string>{"list.txt"}));
}

// Once the finds are all there, the search reads no more: a read that would
// fail beyond them is never made. That holds for a line longer than a piece
// too, whose first piece is yielded before the rest is read.
TEST(ListSearchFaults, StopsReadingAtTheLastFind) {
  const std::string three = "x1 beatles\r\nx2 beatles\r\nx3 beatles\r\n";
  const std::string long_line = "x1 beatles" + std::string(1500, '.') + "\r\n";
  struct fault_case {
    const char* what;
    std::string list;
    uint64_t readable;  // bytes before the read fails
    int32_t maxfinds;
    bool succeeds;
  };
  const fault_case cases[] = {
      {"the finds lie before the failure", three, 24, 2, true},
      {"one more find is needed", three, 24, 3, false},
      {"the first piece of a long line is the find", long_line, 1100, 1, true},
      {"a second find is needed", long_line, 1100, 2, false},
  };
  for (const fault_case& c : cases) {
    memory_file_system fs;
    fs.add_text_file("C:\\list.txt", c.list);
    fs.inject({memory_file_system::fault_point::read, "C:\\list.txt", EIO, c.readable});
    captured_console con;
    EXPECT_EQ(search_list("list.txt", c.maxfinds, "*beatles*", fs, con), c.succeeds) << c.what;
    EXPECT_EQ(fs.content_of("C:\\found.txt").has_value(), c.succeeds) << c.what;
    EXPECT_EQ(con.err_text,
              c.succeeds ? "" : "cant read list.txt: " + std::string(std::strerror(EIO)) + "\n")
        << c.what;
  }
}

}  // namespace
}  // namespace catlog
