#include "platform/short_name_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"

namespace catlog {
namespace {

constexpr uint8_t scan_mask = attr_readonly | attr_directory | attr_archive;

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
    disk.add_file("C:\\Music\\.Come Together.mp3", 7, attr_archive | attr_hidden);
    disk.add_file("C:\\Music\\b.mp3", 5);
    disk.add_file("C:\\Music\\song.mp3.bak", 3);
    disk.add_file("C:\\Music\\Live Set\\x y.mp3", 11);
    disk.add_dir("C:\\Music\\Secret", attr_directory | attr_system);
  }
  memory_file_system disk;
  short_name_file_system fs{disk};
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
  for (const search_case& c : cases) {
    EXPECT_EQ(names_found(fs, c.search_text, c.mask), c.names) << c.search_text;
  }
}

TEST_F(ShortNames, PathsResolveThroughAliases) {
  int error = 0;
  std::unique_ptr<byte_source> source = fs.open_read("C:\\MUSIC\\cometo~2.mp3", error);
  ASSERT_NE(source, nullptr) << error;
  char buffer[32];
  int read_error = 0;
  const ssize_t got = source->read(buffer, sizeof buffer, read_error);
  EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "abbey road");

  struct create_case {
    std::string dos_path;
    std::string host_path;
  };
  const std::vector<create_case> cases = {
      {"C:\\MUSIC\\LIVESE~1\\LIST.TXT", "/Music/Live Set/LIST.TXT"},
      {"c:/music/livese~1/../cometo~2.mp3", "/Music/Live Set/../Come Together.mp3"},
      {"\\Music\\Live Set\\list.txt", "/Music/Live Set/list.txt"},
  };
  for (const create_case& c : cases) {
    std::optional<std::string> host = fs.host_path_for_create(c.dos_path, error);
    EXPECT_EQ(host.value_or("error " + std::to_string(error)), c.host_path) << c.dos_path;
  }
  EXPECT_EQ(fs.open_read("C:\\MUSIC\\COMETO~3.MP3", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST_F(ShortNames, SubdirectoriesAreEnteredUnderTheirAlias) {
  int error = 0;
  std::unique_ptr<dir_search> music = fs.find_first("C:\\MUSIC\\*.*", scan_mask, error);
  ASSERT_NE(music, nullptr);
  dir_entry entry;
  while (music->find_next(entry) && entry.name != "LIVESE~1") {
  }
  ASSERT_EQ(entry.name, "LIVESE~1");
  std::unique_ptr<dir_search> below = music->find_first_below(entry, scan_mask, error);
  ASSERT_NE(below, nullptr) << error;
  std::unique_ptr<dir_search> direct =
      disk.find_first("C:\\Music\\Live Set\\*.*", scan_mask, error);
  EXPECT_EQ(below->directory_id(), direct->directory_id());
  std::vector<std::string> names;
  while (below->find_next(entry)) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "XY~1.MP3"}));
}

}  // namespace
}  // namespace catlog
