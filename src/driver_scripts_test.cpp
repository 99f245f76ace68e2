// Names in several scripts through both jobs: titles in lower case, a name
// column and result lines that line up in columns, and descriptions whose
// keys are titles byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

const std::string header = "Filename" + std::string(15, ' ') + "            size  channel ";

// The widest title, 東京事変 - 群青日和.mp3, takes 23 columns and 31 bytes.
const std::vector<std::string> list_lines = {
    "*Available on #songharbor!",
    header,
    "*" + std::string(78, '-'),
    "beatles - help.mp3             600 bytes #SongHarbor",
    "björk - jóga.mp3               300 bytes #SongHarbor Homogenic",
    "sigur ro\u0301s.mp3                  400 bytes #SongHarbor",
    "été indien.mp3                 100 bytes #SongHarbor Joe Dassin",
    "\xC4rger.mp3                      500 bytes #SongHarbor",
    "東京事変 - 群青日和.mp3        200 bytes #SongHarbor",
    "*Total:       6 Files         2100 bytes",
    "*List made by the original #SONGHARBOR script. Accept no substitutes!",
    "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!",
};

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::unique_ptr<memory_file_system> make_tree() {
  auto tree = std::make_unique<memory_file_system>();
  memory_file_system& fs = *tree;
  fs.add_text_file("C:\\drives.ini", "[DRIVES]\r\n1=C:\\M\\\r\n");
  fs.add_text_file("C:\\desc.ini",
                   "été indien.mp3=Joe Dassin\r\n"
                   "ÉTÉ INDIEN.MP3=a key in capitals never matches\r\n"
                   "sigur rós.mp3=a composed key misses a decomposed name\r\n"
                   "björk - jóga.mp3=Homogenic\r\n");
  fs.add_file("C:\\M\\ÉTÉ INDIEN.MP3", 100);
  fs.add_file("C:\\M\\東京事変 - 群青日和.mp3", 200);
  fs.add_file("C:\\M\\Björk - Jóga.MP3", 300);
  fs.add_file("C:\\M\\Sigur Ro\u0301s.mp3", 400);
  fs.add_file("C:\\M\\\xC4RGER.MP3", 500);
  fs.add_file("C:\\M\\Beatles - Help.mp3", 600);
  return tree;
}

int run(memory_file_system& fs, std::vector<std::string_view> args) {
  captured_console con;
  const int status = catlog_main(args, fs, con);
  EXPECT_EQ(con.err_text, "");
  return status;
}

TEST(DriverScripts, ListsTitlesInLowerCaseInColumnsThatLineUp) {
  std::unique_ptr<memory_file_system> tree = make_tree();
  ASSERT_EQ(run(*tree, {"-c", "list.txt"}), exit_done);
  EXPECT_EQ(tree->content_of("C:\\list.txt"), crlf(list_lines));
}

// Lines of 62 columns, each with its line end and the blanks after it when
// it is shorter: björk's line takes exactly 62 and loses its line end, and
// été's is cut before its last letter.
TEST(DriverScripts, SearchResultsTake62Columns) {
  std::unique_ptr<memory_file_system> tree = make_tree();
  tree->add_text_file("C:\\list.txt", crlf(list_lines));
  ASSERT_EQ(run(*tree, {"-s", "list.txt", "10", "*"}), exit_done);
  auto blank_line = [](size_t blanks) { return "\r\n" + std::string(blanks, ' ') + "\r\n"; };
  EXPECT_EQ(tree->content_of("C:\\found.txt"),
            header + blank_line(12) + list_lines[3] + blank_line(9) + list_lines[4] + "\r\n" +
                list_lines[5] + blank_line(9) +
                "été indien.mp3                 100 bytes #SongHarbor Joe Dassi\r\n" +
                list_lines[7] + blank_line(9) + list_lines[8] + blank_line(9));
}

// What a 62-column result line keeps: the name column, a blank, ten columns
// of size, " bytes #SongHarbor", a blank and the description. From a name
// column of 32 columns on no description is left, from 52 on the size is
// cut; columns decide, not bytes (a CJK character takes two).
TEST(DriverScripts, TheNameColumnDecidesWhatAResultLineKeeps) {
  struct width_case {
    size_t columns;
    bool wide;
    bool description_shown;
    bool size_whole;
  };
  const std::vector<width_case> cases = {
      {31, false, true, true},  {31, true, true, true},   {32, false, false, true},
      {32, true, false, true},  {51, false, false, true}, {52, false, false, false},
      {52, true, false, false},
  };
  for (const width_case& c : cases) {
    // A title of `columns` columns: ".mp3" after CJK characters or x's.
    std::string title;
    const size_t stem = c.columns - 4;
    for (size_t i = 0; c.wide && i < stem / 2; ++i) title += "東";
    title += std::string(c.wide ? stem % 2 : stem, 'x') + ".mp3";
    memory_file_system fs;
    fs.add_text_file("C:\\drives.ini", "[DRIVES]\r\n1=C:\\M\\\r\n");
    fs.add_text_file("C:\\desc.ini", title + "=Live\r\n");
    fs.add_file("C:\\M\\" + title, 1234);
    ASSERT_EQ(run(fs, {"-c", "list.txt"}), exit_done) << title;
    ASSERT_EQ(run(fs, {"-s", "list.txt", "10", "*.mp3*"}), exit_done) << title;
    const std::string found = fs.content_of("C:\\found.txt").value_or("");
    EXPECT_TRUE(found.starts_with(title)) << found;
    EXPECT_EQ(found.find("#SongHarbor L") != std::string::npos, c.description_shown) << found;
    EXPECT_EQ(found.find(" 1234") != std::string::npos, c.size_whole) << found;
  }
}

}  // namespace
}  // namespace catlog
