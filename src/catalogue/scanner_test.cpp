#include "catalogue/scanner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"
#include "testing/run_scan.h"

namespace catlog {
namespace {

using strings = std::vector<std::string>;

using testing::run_scan;
using testing::scan_result;

std::string report(std::string_view message, int error) {
  return std::string(message) + ": " + std::strerror(error) + "\n";
}

TEST(GetDir, ListsNamesThatContainDotMp3InAnyCase) {
  struct name_case {
    std::string name;
    const char* title;  // nullptr when not a song
  };
  const std::vector<name_case> cases = {
      {"song.MP3", "song.mp3"},
      {"Song.Mp3", "song.mp3"},
      {"a.mp3.bak", "a.mp3.bak"},
      {"x.mP3", "x.mp3"},
      {".mp3", ".mp3"},
      {"BEATLES.MP3", "beatles.mp3"},
      // Every script is lowered, each character by its simple mapping.
      {"Björk - Jóga.MP3", "björk - jóga.mp3"},
      {"ÉTÉ INDIEN.MP3", "été indien.mp3"},
      {"MOTÖRHEAD.Mp3", "motörhead.mp3"},
      {"ΦΩΣ.mp3", "φωσ.mp3"},  // no final sigma
      {"ẞ.MP3", "ß.mp3"},      // capital sharp s
      {"東京事変.MP3", "東京事変.mp3"},
      // Titles shorter and longer than their names.
      {"\u212A.MP3", "k.mp3"},     // Kelvin sign, 3 bytes to 1
      {"ȺLPHA.MP3", "ⱥlpha.mp3"},  // 2 bytes to 3
      // No one-to-one mapping: kept.
      {"İSTANBUL.MP3", "İstanbul.mp3"},
      // A decomposed accent stays decomposed: no normalization.
      {"E\u0301TE\u0301.MP3", "e\u0301te\u0301.mp3"},
      // Bytes that are no UTF-8 are kept, and the letters after them lowered.
      {"\xC4RGER.MP3", "\xC4rger.mp3"},
      {"\xC3X.MP3", "\xC3x.mp3"},
      {"\xED\xA0\x80"
       "A.MP3",
       "\xED\xA0\x80"
       "a.mp3"},  // an encoded surrogate
      {"song.mp4", nullptr},
      {"mp3song", nullptr},
      {"song_mp3", nullptr},
      {"song.mp", nullptr},
      {"song.m p3", nullptr},
  };
  for (const name_case& c : cases) {
    memory_file_system fs;
    fs.add_file("C:\\M\\" + c.name, 42);
    scan_result r = run_scan(fs, "C:\\M\\");
    EXPECT_EQ(r.titles, c.title ? strings{c.title} : strings{}) << c.name;
    EXPECT_EQ(r.outcome, scan_outcome::complete) << c.name;
  }
}

TEST(GetDir, ListsSubdirectorySongsBeforeTheEntriesThatFollowIt) {
  memory_file_system fs;
  fs.add_file("C:\\M\\a.mp3", 1);
  fs.add_file("C:\\M\\b\\b1.mp3", 2);
  fs.add_file("C:\\M\\b\\b2.mp3", 3);
  fs.add_file("C:\\M\\c.mp3", 4);
  fs.add_entry("C:\\M", "live.mp3", 512, attr_directory);
  fs.add_file("C:\\M\\live.mp3\\inner.mp3", 5);

  scan_result r = run_scan(fs, "C:\\M\\");
  EXPECT_EQ(r.titles, (strings{"live.mp3", "inner.mp3", "c.mp3", "b2.mp3", "b1.mp3", "a.mp3"}));
  EXPECT_EQ(r.sizes, (std::vector<uint64_t>{512, 5, 4, 3, 2, 1}));
  EXPECT_EQ(r.err, "");
  // Below a prefix ending in a separator, subdirectories are opened from
  // their entries, not looked up by path again.
  EXPECT_EQ(fs.searches(), strings{"C:\\M\\*.*"});
}

TEST(GetDir, EntersDirectoriesByTheirDirectoryBitAndSkipsHiddenAndSystemEntries) {
  struct attrib_case {
    uint8_t attrib;
    bool entered;
  };
  const std::vector<attrib_case> cases = {
      {attr_directory, true},
      {attr_directory | attr_readonly, true},
      {attr_directory | attr_archive, true},
      {attr_directory | attr_readonly | attr_archive, true},
      {attr_directory | attr_hidden, false},
      {attr_directory | attr_system, false},
  };
  for (const attrib_case& c : cases) {
    memory_file_system fs;
    fs.add_dir("C:\\M\\sub.mp3", c.attrib);
    fs.add_file("C:\\M\\sub.mp3\\in.mp3", 7);
    scan_result r = run_scan(fs, "C:\\M\\");
    EXPECT_EQ(r.titles, c.entered ? (strings{"sub.mp3", "in.mp3"}) : strings{})
        << "attrib " << int{c.attrib};
  }

  memory_file_system fs;
  fs.add_file("C:\\M\\plain.mp3", 1, 0);
  fs.add_file("C:\\M\\readonly.mp3", 2, attr_readonly | attr_archive);
  fs.add_file("C:\\M\\hidden.mp3", 3, attr_hidden | attr_archive);
  fs.add_file("C:\\M\\system.mp3", 4, attr_system);
  fs.add_file("C:\\M\\both.mp3", 5, attr_hidden | attr_system);
  EXPECT_EQ(run_scan(fs, "C:\\M\\").titles, (strings{"readonly.mp3", "plain.mp3"}));
}

TEST(GetDir, WidensNamelengthToTheWidestTitleInColumns) {
  struct width_case {
    strings names;
    int32_t namelength;
  };
  const std::string long_song = std::string(240, 'L') + ".mp3";
  const std::vector<width_case> cases = {
      {{}, 0},
      {{"A.MP3"}, 5},
      {{"BEATLES.MP3", "A.MP3"}, 11},
      {{"A.MP3", "BEATLES.MP3"}, 11},
      {{"a.mp3", long_song, "b.mp3"}, 244},
      // Only songs count, not other files or directories.
      {{"a.mp3", "a-very-long-name-that-is-no-song.txt"}, 5},
      // Columns, not bytes: wide characters take two, combining marks none,
      // every byte that is no UTF-8 one.
      {{"東京事変.MP3", "abcdefghijk.mp3"}, 15},
      {{"東京事変変.MP3", "abcdefgh.mp3"}, 14},
      {{"E\u0301TE\u0301.MP3", "a.mp3"}, 7},
      {{"\xC4RGER.MP3"}, 9},
      {{"\u212A.MP3"}, 5},
  };
  for (const width_case& c : cases) {
    memory_file_system fs;
    fs.add_dir("C:\\M");
    for (const std::string& name : c.names) fs.add_file("C:\\M\\" + name, 1);
    fs.add_dir("C:\\M\\directory-with-a-longer-name");
    EXPECT_EQ(run_scan(fs, "C:\\M\\").namelength, c.namelength)
        << ::testing::PrintToString(c.names);
  }
}

TEST(GetDir, SearchesSubdirectoriesOfAPrefixWithoutSeparatorUnderTheJoinedName) {
  // "C:\MP3" searches "C:\MP3*.*": entries of C:\ beginning with "mp3". The
  // subdirectory MP3X is then searched as C:\MP3MP3X\, not C:\MP3X\.
  memory_file_system fs;
  fs.add_file("C:\\MP3\\inside.mp3", 1);
  fs.add_file("C:\\MP3X\\lost.mp3", 2);
  fs.add_file("C:\\MP3MP3X\\found.mp3", 3);
  fs.add_file("C:\\mp3top.mp3", 4);
  fs.add_file("C:\\other.mp3", 5);

  scan_result r = run_scan(fs, "C:\\MP3");
  EXPECT_EQ(r.titles, (strings{"mp3top.mp3", "found.mp3"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.outcome, scan_outcome::complete);
  EXPECT_EQ(fs.searches(),
            (strings{"C:\\MP3*.*", "C:\\MP3MP3\\*.*", "C:\\MP3MP3MP3X\\*.*", "C:\\MP3MP3X\\*.*"}));
}

TEST(GetDir, ScansTheCurrentDirectoryOfABareDrive) {
  memory_file_system fs;
  fs.add_file("C:\\top.mp3", 1);
  fs.add_file("C:\\sub\\low.mp3", 2);
  scan_result r = run_scan(fs, "C:");
  EXPECT_EQ(r.titles, (strings{"top.mp3", "low.mp3"}));
  EXPECT_EQ(fs.searches(), strings{"C:*.*"});
}

TEST(GetDir, ReportsPrefixesThatCannotBeSearchedAndUnreadableDirectories) {
  struct error_case {
    const char* prefix;
    std::string err;
    scan_outcome outcome;
    strings titles;
  };
  const std::vector<error_case> cases = {
      {"C:\\M\\", report("C:\\M\\locked\\", EACCES), scan_outcome::incomplete, {"z.mp3", "a.mp3"}},
      {"C:\\M\\locked\\", report("C:\\M\\locked\\", EACCES), scan_outcome::incomplete, {}},
      {"C:\\M\\missing\\", report("C:\\M\\missing\\", ENOENT), scan_outcome::incomplete, {}},
      {"C:\\M\\a.mp3\\", report("C:\\M\\a.mp3\\", ENOTDIR), scan_outcome::incomplete, {}},
      {"Q:\\", report("Q:\\", ENOENT), scan_outcome::incomplete, {}},  // no such drive
  };
  for (const error_case& c : cases) {
    memory_file_system fs;
    fs.add_file("C:\\M\\a.mp3", 1);
    fs.add_file("C:\\M\\locked\\l.mp3", 2);
    fs.add_file("C:\\M\\z.mp3", 3);
    fs.fail_with("C:\\M\\locked", EACCES);
    scan_result r = run_scan(fs, c.prefix);
    EXPECT_EQ(r.err, c.err) << c.prefix;
    EXPECT_EQ(r.outcome, c.outcome) << c.prefix;
    EXPECT_EQ(r.titles, c.titles) << c.prefix;
  }
}

TEST(GetDir, ReportsAndSkipsPrefixesTooLongForTheSearchText) {
  // "C:\" and nine names of 112 characters, each with its "\", make a prefix
  // of exactly 1020 characters: the longest that leaves room for "*.*".
  std::string deep = "C:\\";
  for (int i = 0; i < 9; ++i) deep += std::string(112, static_cast<char>('a' + i)) + "\\";
  ASSERT_EQ(deep.size(), max_prefix_length);
  memory_file_system fs;
  fs.add_file(deep + "deep.mp3", 1);
  fs.add_file(deep + "y\\below.mp3", 2);
  fs.add_file(deep + "zz.mp3", 3);

  scan_result r = run_scan(fs, deep);
  EXPECT_EQ(r.err, report(deep + "y\\", ENAMETOOLONG));
  EXPECT_EQ(r.outcome, scan_outcome::incomplete);
  EXPECT_EQ(r.titles, (strings{"zz.mp3", "deep.mp3"}));

  const std::string too_long = deep + "y";
  r = run_scan(fs, too_long);
  EXPECT_EQ(r.err, report(too_long, ENAMETOOLONG));
  EXPECT_EQ(r.outcome, scan_outcome::incomplete);
  for (const std::string& search : fs.searches()) EXPECT_NE(search.rfind(too_long, 0), 0u);
}

TEST(GetDir, DoesNotEnterADirectoryAgainThroughALinkBackUpTheBranch) {
  memory_file_system fs;
  fs.add_file("C:\\M\\a\\one.mp3", 1);
  fs.add_link("C:\\M\\a\\up", "C:\\M");
  scan_result r = run_scan(fs, "C:\\M\\");
  EXPECT_EQ(r.titles, strings{"one.mp3"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.outcome, scan_outcome::complete);
}

// Links are followed, but a directory is entered once per configured prefix,
// wherever the walk meets it again: the first arrival in walk order wins.
TEST(GetDir, EntersEachDirectoryOnceWhateverLeadsThere) {
  memory_file_system fs;
  fs.add_file("C:\\M\\a\\one.mp3", 1);
  fs.add_file("C:\\N\\two.mp3", 2);
  fs.add_link("C:\\M\\a\\across", "C:\\N");
  fs.add_link("C:\\M\\b", "C:\\M\\a");  // a second way into a
  fs.add_link("C:\\M\\c", "C:\\N");     // and into N, met first below a
  scan_result r = run_scan(fs, "C:\\M\\");
  EXPECT_EQ(r.titles, (strings{"one.mp3", "two.mp3"}));
  EXPECT_EQ(r.outcome, scan_outcome::complete);

  // Twenty folders, each with two links to the next, would list the song at
  // the end 2^20 times if every way in were walked.
  memory_file_system ladder;
  for (int i = 0; i < 20; ++i) ladder.add_dir("C:\\L\\" + std::to_string(i));
  ladder.add_file("C:\\L\\20\\end.mp3", 1);
  for (int i = 0; i < 20; ++i) {
    for (const char* way : {"\\x", "\\y"}) {
      ladder.add_link("C:\\L\\" + std::to_string(i) + way, "C:\\L\\" + std::to_string(i + 1));
    }
  }
  r = run_scan(ladder, "C:\\L\\");
  EXPECT_EQ(r.titles, strings{"end.mp3"});

  // A prefix listed twice is a second walk: its songs are listed twice.
  catalogue cat;
  ASSERT_TRUE(setup_catalogue(cat));
  captured_console con;
  get_dir(cat, *cat.firstperson, "C:\\M\\", fs, con);
  get_dir(cat, *cat.firstperson, "C:\\M\\", fs, con);
  int count = 0;
  for (const song* s = cat.firstperson->firstsong; s; s = s->next) ++count;
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace catlog
