// Not built on Windows: takes write permission away with chmod.
#include "listing/list_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "catalogue/records.h"
#include "platform/posix/posix_file_system.h"
#include "testing/temp_dir.h"

namespace catlog {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::temp_dir;
using testing::write_file;

// The expected lines end in "\r\n", but format_listing puts "\n", so the writer chain turns each
// line end into CRLF.
const std::string head_lines = "*Available on #songharbor!\r\n";
const std::string rule = "*" + std::string(78, '-') + "\r\n";
const std::string tail_lines =
    "*List made by the original #SONGHARBOR script. Accept no substitutes!\r\n"
    "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!\r\n";

struct entry {
  const char* title;
  uint64_t size;
  // The song's description is set only when this is non-null. An empty string still counts as a
  // description.
  const char* description;  // nullptr for none
};

// An owner whose chain holds `entries` in the given order.
class owner_fixture {
 public:
  explicit owner_fixture(const std::vector<entry>& entries) {
    // Holding a pointer to the last link adds each song at the tail. The chain therefore keeps the
    // order of `entries`, and the empty chain needs no special case.
    song** link = &person.firstsong;
    for (const entry& e : entries) {
      song* s = memory.make<song>();
      s->title = e.title;
      s->size = e.size;
      if (e.description) s->description = e.description;
      *link = s;
      link = &s->next;
    }
  }
  // The songs in chain order, as the writer takes them.
  std::vector<song*> songs() const {
    std::vector<song*> all;
    for (song* s = person.firstsong; s; s = s->next) all.push_back(s);
    return all;
  }

  arena memory;
  people person;
};

// This uses format_listing's default of one thread and returns the sink's bytes only after finish
// has been checked to succeed.
std::string formatted(const std::vector<entry>& entries, int32_t width,
                      listing_totals* totals = nullptr) {
  owner_fixture owner(entries);
  string_sink sink;
  text_writer out(sink);
  const listing_totals counted = format_listing(out, owner.songs(), width);
  if (totals) *totals = counted;
  EXPECT_TRUE(out.finish());
  return sink.bytes;
}

TEST(ListWriter, WritesTheWorkedExampleByteForByte) {
  listing_totals totals;
  // With W = 11, "Filename" gets three blanks, and the header adds twelve more before "size".
  // "a.mp3" gets six blanks, then " " and 300 right-aligned in ten columns, which makes fourteen
  // blanks in all. The total line has "2" plus three blanks, then 800 in twelve columns.
  EXPECT_EQ(formatted({{"a.mp3", 300, nullptr}, {"beatles.mp3", 500, "Live\n"}}, 11, &totals),
            head_lines + "Filename               size  channel \r\n" + rule +
                "a.mp3              300 bytes #SongHarbor\r\n"
                "beatles.mp3        500 bytes #SongHarbor Live\r\n"
                "*Total:2    Files          800 bytes\r\n" +
                tail_lines);
  // The driver's summary takes these rather than counting the chain again.
  EXPECT_EQ(totals.songs, 2u);
  EXPECT_EQ(totals.bytes, 800u);
}

TEST(ListWriter, TotalLineFollowsTheNameColumnWidth) {
  struct width_case {
    int32_t width;
    std::string header;
    std::string total;
  };
  // For W = 15 the count's width is 0, so no blank is added. For W = 20 it is 5, and "0" is
  // right-aligned as "    0".
  const std::vector<width_case> cases = {
      // Narrower than 15: the count is left-aligned in 15 - W columns.
      {0, "Filename            size  channel \r\n",
       "*Total:0               Files            0 bytes\r\n"},
      {12, "Filename                size  channel \r\n", "*Total:0   Files            0 bytes\r\n"},
      {15, "Filename                   size  channel \r\n",
       "*Total:0 Files            0 bytes\r\n"},
      {20, "Filename                        size  channel \r\n",
       "*Total:    0 Files            0 bytes\r\n"},
  };
  for (const width_case& c : cases) {
    EXPECT_EQ(formatted({}, c.width), head_lines + c.header + rule + c.total + tail_lines)
        << "W = " << c.width;
  }
}

// The name column lines up in a fixed-width font: a title is padded by the
// columns it takes, not by its bytes.
TEST(ListWriter, PadsEachTitleByTheColumnsItTakes) {
  struct pad_case {
    const char* what;
    std::string title;
    // Each value is 16 minus the columns the title takes, or 0 when it takes more. For example,
    // "東京事変.mp3" has four wide characters (8 columns) and ".mp3" (4 columns), which leaves 4
    // blanks. The header line here is "Filename" padded by 8 and then 12 blanks.
    size_t blanks;  // after the title, in a column 16 wide
  };
  const std::vector<pad_case> cases = {
      {"ASCII", "abc.mp3", 9},
      {"wide characters take two columns", "東京事変.mp3", 4},
      {"wide characters filling the column", "東京事変東京.mp3", 0},
      {"a wide character past the column: never cut", "東京事変東京事.mp3", 0},
      {"a four-byte wide character", "😀.mp3", 10},
      {"a composed accent takes one", "été.mp3", 9},
      {"a combining accent takes none", "e\u0301te\u0301.mp3", 9},
      {"a zero-width space takes none", "a\u200Bb.mp3", 10},
      {"a byte that is no UTF-8 takes one", "\xE4rger.mp3", 7},
      {"each byte of a cut sequence takes one", "\xE6\x9D.mp3", 10},
  };
  for (const pad_case& c : cases) {
    EXPECT_EQ(formatted({{c.title.c_str(), 1, nullptr}}, 16),
              head_lines + "Filename" + std::string(20, ' ') + "size  channel \r\n" + rule +
                  c.title + std::string(c.blanks, ' ') + "          1 bytes #SongHarbor\r\n" +
                  "*Total:1 Files            1 bytes\r\n" + tail_lines)
        << c.what;
  }
}

TEST(ListWriter, LargeSizesAndTotalsAreExact) {
  // Both sizes are past 32 bits, and their total 6442450951 is ten digits wide in its twelve
  // columns. With W = 8 the count is left-aligned in seven columns.
  const std::string text =
      formatted({{"big.mp3", 2147483648u, nullptr}, {"huge.mp3", 4294967296u + 7, nullptr}}, 8);
  EXPECT_NE(text.find("big.mp3  2147483648 bytes #SongHarbor\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("huge.mp3 4294967303 bytes #SongHarbor\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("*Total:2       Files   6442450951 bytes\r\n"), std::string::npos) << text;
  // A total wider than its twelve columns is never cut.
  const std::string wide = formatted({{"x.mp3", 99999999999999ull, nullptr}}, 5);
  EXPECT_NE(wide.find("Files 99999999999999 bytes\r\n"), std::string::npos) << wide;
}

TEST(ListWriter, EveryEntryEndsItsOwnLine) {
  // An empty description still gives a trailing blank, and a missing one gives none. The "Live\n"
  // of the first test shows that a description's own newline is not doubled.
  const std::string text =
      formatted({{"a.mp3", 1, "cut piece"}, {"b.mp3", 2, ""}, {"c.mp3", 3, nullptr}}, 5);
  EXPECT_NE(text.find("a.mp3          1 bytes #SongHarbor cut piece\r\n"
                      "b.mp3          2 bytes #SongHarbor \r\n"
                      "c.mp3          3 bytes #SongHarbor\r\n"),
            std::string::npos)
      << text;
}

TEST(ListWriter, LongTitlesAreNeverCut) {
  // With W = 3 the wider "Filename" and the wider title are both written whole. The text after
  // them starts at once, with no padding.
  const std::string text = formatted({{"a-rather-long-title.mp3", 1, nullptr}}, 3);
  EXPECT_NE(text.find("Filename            size"), std::string::npos);
  EXPECT_NE(text.find("a-rather-long-title.mp3          1 bytes"), std::string::npos);
}

class DisplayListing : public ::testing::Test {
 protected:
  bool display(const std::string& fname) {
    // Name width 5 and the default single thread. Only whether totals came back is kept.
    return display_listing(fname, owner.songs(), 5, *fs, con).has_value();
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      // The prefix is the only thing these names are checked for. Every test that uses this
      // expects none to be left.
      if (name.rfind(".catlog-", 0) == 0) names.push_back(name);
    }
    return names;
  }

  temp_dir dir{true};
  owner_fixture owner{{{"a.mp3", 300, nullptr}}};
  std::unique_ptr<file_system> fs = make_posix_file_system(drive_map_from_environment());
  captured_console con;
};

TEST_F(DisplayListing, WritesListThenFlag) {
  ASSERT_TRUE(display("list.txt"));
  EXPECT_EQ(read_file("list.txt"), formatted({{"a.mp3", 300, nullptr}}, 5));
  EXPECT_EQ(read_file("lstrdy.flg"), "done        ");
  // A success writes nothing to either console stream.
  EXPECT_EQ(con.out_text + con.err_text, "");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DisplayListing, ReplacesAnOlderListAndKeepsItsPermissions) {
  write_file("list.txt", "old list\r\n");
  // These mode bits are checked again after the list is replaced.
  ASSERT_EQ(::chmod("list.txt", 0640), 0);
  ASSERT_TRUE(display("list.txt"));
  EXPECT_EQ(read_file("list.txt"), formatted({{"a.mp3", 300, nullptr}}, 5));
  struct stat st;
  ASSERT_EQ(::stat("list.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DisplayListing, ListInAMissingFolderIsReportedAndWritesNoFlag) {
  // Creating the file fails, so the error goes to err_text and the flag is never attempted.
  EXPECT_FALSE(display("nowhere/list.txt"));
  EXPECT_EQ(con.err_text, "cant create nowhere/list.txt: No such file or directory\n");
  EXPECT_FALSE(file_exists("lstrdy.flg"));
}

TEST_F(DisplayListing, FailedWriteKeepsNothingButReportsIt) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  // Opening /dev/full succeeds but writing to it fails, so this shows the "cant write" report
  // rather than "cant create".
  EXPECT_FALSE(display("/dev/full"));
  EXPECT_EQ(con.err_text, "cant write /dev/full: No space left on device\n");
  EXPECT_FALSE(file_exists("lstrdy.flg"));
}

TEST_F(DisplayListing, OlderListSurvivesAFailure) {
  // A directory where the list should go cannot be replaced.
  ASSERT_EQ(::mkdir("list.txt", 0755), 0);
  // The file inside the directory is checked afterwards to show that the failed call left the
  // directory alone.
  write_file("list.txt/keep", "x");
  EXPECT_FALSE(display("list.txt"));
  EXPECT_EQ(con.err_text, "cant create list.txt: Is a directory\n");
  EXPECT_EQ(read_file("list.txt/keep"), "x");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DisplayListing, BlockedFlagIsReportedAfterTheList) {
  // A directory named like the flag makes the second write fail after the list itself has
  // succeeded.
  ASSERT_EQ(::mkdir("lstrdy.flg", 0755), 0);
  EXPECT_FALSE(display("list.txt"));
  // The flag's message goes to out_text with no newline, unlike the err_text reports.
  EXPECT_EQ(con.out_text, "Error processing list.");
  EXPECT_EQ(read_file("list.txt"), formatted({{"a.mp3", 300, nullptr}}, 5));
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace catlog
