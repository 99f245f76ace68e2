/*
 * Checks the 8.3 view over an in-memory disk. A fixture fills a memory_file_system with long,
 * hidden, system and nested names, then hands it to the wrapper while keeping a reference for
 * checks under the long names. Searches are compared as lists of reported names. Paths written
 * with aliases are opened, created and removed, then looked up on the disk. Entering a
 * subdirectory is checked against a direct search, an injected search fault must show in error(),
 * and a whole catalogue run is checked against its list file.
 */
#include "platform/short_name_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/errors.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

// Leaves out hidden and system entries, so those show only in cases that add the bits.
constexpr uint8_t scan_mask = attr_readonly | attr_directory | attr_archive;

// A failed search yields one element, "error <code>", so failures and found names compare in the
// same EXPECT_EQ.
std::vector<std::string> names_found(file_system& fs, std::string_view search_text,
                                     uint8_t mask = scan_mask) {
  int error = 0;
  std::unique_ptr<dir_search> search = fs.find_first(search_text, mask, error);
  if (!search) return {"error " + std::to_string(error)};
  std::vector<std::string> names;
  dir_entry entry;
  while (search->find_next(entry)) names.push_back(entry.name);
  return names;
}

class ShortNames : public ::testing::Test {
 protected:
  ShortNames() {
    disk.add_dir("C:\\Music");
    disk.add_text_file("C:\\Music\\Come Together.mp3", "abbey road");
    // Its basis matches the next file's, and '.' sorts before 'C', so this hidden file takes
    // COMETO~1 and "Come Together.mp3" becomes COMETO~2.
    disk.add_file("C:\\Music\\.Come Together.mp3", 7, attr_archive | attr_hidden);
    disk.add_file("C:\\Music\\b.mp3", 5);
    // Two dots make it not fit 8.3, giving SONGMP~1.BAK.
    disk.add_file("C:\\Music\\song.mp3.bak", 3);
    disk.add_file("C:\\Music\\Live Set\\x y.mp3", 11);
    // "Secret" fits 8.3 and stays SECRET, but its system bit shows it only to masks with
    // attr_system.
    disk.add_dir("C:\\Music\\Secret", attr_directory | attr_system);
  }
  // Declaration order matters: `disk` binds to the heap object before `fs` takes ownership by
  // moving `made`, and the reference stays valid because the object itself does not move.
  std::unique_ptr<memory_file_system> made = std::make_unique<memory_file_system>();
  memory_file_system& disk = *made;
  short_name_file_system fs{std::move(made)};
};

TEST_F(ShortNames, SearchesReportAliasesAndMatchPatternsAgainstThem) {
  struct search_case {
    std::string search_text;
    uint8_t mask;
    std::vector<std::string> names;
  };
  // The hidden ".Come Together.mp3" comes first in byte order and keeps
  // COMETO~1 even where the mask leaves it out.
  const std::vector<search_case> cases = {
      {"C:\\Music\\*.*",
       scan_mask,
       {".", "..", "B.MP3", "COMETO~2.MP3", "LIVESE~1", "SONGMP~1.BAK"}},
      {"C:\\Music\\*.*",
       scan_mask | attr_hidden | attr_system,
       {".", "..", "B.MP3", "COMETO~1.MP3", "COMETO~2.MP3", "LIVESE~1", "SECRET", "SONGMP~1.BAK"}},
      {"C:\\Music\\*.MP3", scan_mask, {"B.MP3", "COMETO~2.MP3"}},
      {"C:\\Music\\song*", scan_mask, {"SONGMP~1.BAK"}},
      {"C:\\Music\\Come T*", scan_mask, {}},
      {"C:\\MUSIC\\LIVESE~1\\*.*", scan_mask, {".", "..", "XY~1.MP3"}},
      {"C:\\music\\livese~1\\xy~1.mp3", scan_mask, {"XY~1.MP3"}},
      {"C:\\Music\\Live Set\\*.*", scan_mask, {".", "..", "XY~1.MP3"}},
      {"C:\\*.*", scan_mask, {"MUSIC"}},
      {"C:\\Musik\\*.*", scan_mask, {"error " + std::to_string(ENOENT)}},
  };
  // Patterns match aliases only, so "Come T*" finds nothing, while long and alias path prefixes
  // lead to the same directory.
  for (const search_case& c : cases) {
    EXPECT_EQ(names_found(fs, c.search_text, c.mask), c.names) << c.search_text;
  }
}

TEST_F(ShortNames, PathsResolveThroughAliases) {
  // The lower-case alias is matched without regard to case and reaches "Come Together.mp3", whose
  // ten bytes are read back.
  result<std::unique_ptr<byte_source>> source = fs.open_read("C:\\MUSIC\\cometo~2.mp3");
  ASSERT_TRUE(source) << source.error().message();
  char buffer[32];
  int read_error = 0;
  // A failed read returns a negative count, so the string is built from zero bytes then.
  const ssize_t got = (*source)->read(buffer, sizeof buffer, read_error);
  EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "abbey road");

  // Each file is written through an alias path and read back under its
  // long name.
  struct write_case {
    std::string dos_path;
    std::string long_path;
  };
  // Names that are no alias ("LIST.TXT", "new.txt", "..") pass on as written, and forward slashes
  // separate components too.
  const std::vector<write_case> cases = {
      {"C:\\MUSIC\\LIVESE~1\\LIST.TXT", "C:\\Music\\Live Set\\LIST.TXT"},
      {"c:/music/livese~1/../cometo~2.mp3", "C:\\Music\\Come Together.mp3"},
      {"\\Music\\Live Set\\new.txt", "C:\\Music\\Live Set\\new.txt"},
  };
  for (const write_case& c : cases) {
    result<std::unique_ptr<output_file>> file = fs.create(c.dos_path);
    ASSERT_TRUE(file) << file.error().message();
    int error = 0;
    // Each file holds its own alias path, so the disk content shows which case wrote it.
    ASSERT_TRUE((*file)->write(c.dos_path.data(), c.dos_path.size(), error));
    const status committed = (*file)->commit();
    ASSERT_TRUE(committed.ok()) << c.dos_path << ": " << committed.message();
    EXPECT_EQ(disk.content_of(c.long_path), c.dos_path);
  }
  // The alias resolves to "song.mp3.bak", and the removal must delete that file.
  const status removed = fs.remove("C:\\MUSIC\\SONGMP~1.BAK");
  EXPECT_TRUE(removed.ok()) << removed.message();
  EXPECT_EQ(disk.content_of("C:\\Music\\song.mp3.bak"), std::nullopt);
  // A failure names the path as the caller wrote it, not the long one the
  // wrapped file system was given.
  const result<std::unique_ptr<byte_source>> missing = fs.open_read("C:\\MUSIC\\COMETO~3.MP3");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cant open C:\\MUSIC\\COMETO~3.MP3: " + error_text(ENOENT));
  const status not_removed = fs.remove("C:\\MUSIC\\LIVESE~1\\none.txt");
  EXPECT_EQ(not_removed.message(),
            "cant remove C:\\MUSIC\\LIVESE~1\\none.txt: " + error_text(ENOENT));
}

// Descends through a search entry rather than a path string. The wrapper must find the alias in
// its listing and search below the long-named directory.
TEST_F(ShortNames, SubdirectoriesAreEnteredUnderTheirAlias) {
  int error = 0;
  std::unique_ptr<dir_search> music = fs.find_first("C:\\MUSIC\\*.*", scan_mask, error);
  ASSERT_NE(music, nullptr);
  dir_entry entry;
  // Stops at LIVESE~1 or at the end of the search; the assert below tells which.
  while (music->find_next(entry) && entry.name != "LIVESE~1") {
  }
  ASSERT_EQ(entry.name, "LIVESE~1");
  std::unique_ptr<dir_search> below = music->find_first_below(entry, scan_mask, error);
  ASSERT_NE(below, nullptr) << error;
  std::unique_ptr<dir_search> direct =
      disk.find_first("C:\\Music\\Live Set\\*.*", scan_mask, error);
  // The identity comes from the wrapped search, so it equals that of a direct search on the long
  // path.
  EXPECT_EQ(below->directory_id(), direct->directory_id());
  std::vector<std::string> names;
  while (below->find_next(entry)) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "XY~1.MP3"}));
}

// The fault stops the wrapped search partway, yet find_first still succeeds with what was read.
// The EIO must come from error() once find_next runs out.
TEST_F(ShortNames, ASearchThatFailsMidwaySaysSo) {
  disk.inject({memory_file_system::fault_point::search, "C:\\Music", EIO, 3});
  int error = 0;
  std::unique_ptr<dir_search> search = fs.find_first("C:\\MUSIC\\*.*", scan_mask, error);
  ASSERT_NE(search, nullptr);
  dir_entry entry;
  while (search->find_next(entry)) {
  }
  EXPECT_EQ(search->error(), EIO);
}

// The whole catalogue job over aliases: titles are the lower-cased aliases,
// a song is a song by its alias, and the list takes the narrow form.
TEST_F(ShortNames, CatalogueOfAliases) {
  // The drive entry names the directory by its alias path.
  disk.add_text_file("C:\\drives.ini", "[DRIVES]\r\n1=C:\\MUSIC\\\r\n");
  captured_console con;
  const std::vector<std::string_view> args = {"-c", "C:\\list.txt"};
  ASSERT_EQ(catlog_main(args, fs, con), exit_done) << con.err_text;
  // Only MP3 aliases are listed: COMETO~1 is hidden and SONGMP~1.BAK is no song, leaving 5 + 10 +
  // 11 = 26 bytes.
  EXPECT_EQ(disk.content_of("C:\\list.txt"),
            "*Available on #songharbor!\r\n"
            "Filename                size  channel \r\n"
            "*------------------------------------------------------------------------------\r\n"
            "b.mp3                 5 bytes #SongHarbor\r\n"
            "cometo~2.mp3         10 bytes #SongHarbor\r\n"
            "xy~1.mp3             11 bytes #SongHarbor\r\n"
            "*Total:3   Files           26 bytes\r\n"
            "*List made by the original #SONGHARBOR script. Accept no substitutes!\r\n"
            "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 "
            "hours!\r\n");
}

}  // namespace
}  // namespace catlog
