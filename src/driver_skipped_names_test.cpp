// Names no DOS directory can hold (a backslash, a byte below 32) are left out
// of the list, and a person is told: one line per folder that held any, and
// their count in the summary at a terminal. The exit status stays that of
// the list, which is right about every other song.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

std::unique_ptr<memory_file_system> make_tree() {
  auto fs = std::make_unique<memory_file_system>();
  fs->add_text_file("C:\\drives.ini", "C:\\M\\\r\n");
  fs->add_file("C:\\M\\a.mp3", 1);
  fs->add_entry("C:\\M", "AC\\DC", 0, attr_directory);
  fs->add_entry("C:\\M", "tab\there.mp3", 2, attr_archive);
  fs->add_entry("C:\\M\\Sub", "line\nend.mp3", 3, attr_archive);
  fs->add_entry("C:\\M\\Sub", ".hidden\x01.mp3", 4, attr_archive | attr_hidden);
  return fs;
}

TEST(SkippedNames, EachFolderSaysHowManyAndTheSummaryCountsThem) {
  struct terminal_case {
    unsigned width;  // 0: standard error is no terminal
    std::string summary;
  };
  const std::vector<terminal_case> cases = {
      {0, ""},
      {80, "1 song, 1 byte, in 2 folders; list written to list.txt; 3 names skipped\n"},
  };
  for (const terminal_case& c : cases) {
    std::unique_ptr<memory_file_system> fs = make_tree();
    captured_console con;
    con.terminal_width = c.width;
    const std::vector<std::string_view> args = {"-c", "list.txt"};
    EXPECT_EQ(catlog_main(args, *fs, con), exit_done) << c.width;
    // Walk order: a folder's line comes once it is read to its end, after
    // its subfolders; a hidden name is no mistake and is not counted.
    EXPECT_EQ(con.err_text,
              "C:\\M\\Sub\\: 1 name skipped, holding a backslash or a control character\n"
              "C:\\M\\: 2 names skipped, holding a backslash or a control character\n" +
                  c.summary)
        << c.width;
    const std::optional<std::string> list = fs->content_of("C:\\list.txt");
    ASSERT_TRUE(list) << c.width;
    EXPECT_NE(list->find("a.mp3"), std::string::npos);
    EXPECT_EQ(list->find("end.mp3"), std::string::npos);
  }
}

}  // namespace
}  // namespace catlog
