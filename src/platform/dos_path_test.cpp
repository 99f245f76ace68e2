/*
 * Checks that split_dos_path turns a DOS path into a host base directory, the name components left
 * below it and the drive letter. It uses the fixed drive map and working directory from test_map,
 * and it expects no result for an unmapped drive. check_name_lengths is tested against
 * max_name_length for one name and max_host_path_length for the joined path, returning 0 or
 * ENAMETOOLONG. Each table row runs under SCOPED_TRACE, so a failure names the path that caused
 * it.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <map>

namespace catlog {
namespace {

// Maps C, X, Y and Z only. The cases expect Y's root, which ends in a slash, back as "/srv/y". Z's
// root is a byte prefix of the working directory but not a prefix by whole names, so "Z:" keeps
// its own root.
drive_map test_map() {
  drive_map map;
  map.root_of = [](char drive) -> std::optional<std::string> {
    static const std::map<char, std::string> roots = {
        {'C', "/"}, {'X', "/srv/x"}, {'Y', "/srv/y/"}, {'Z', "/srv/x/mu"}};
    auto found = roots.find(drive);
    if (found == roots.end()) return std::nullopt;
    return found->second;
  };
  map.working_directory = "/srv/x/music";
  return map;
}

// One table row. When `mapped` is false, split_dos_path must return nothing and the other fields
// go unchecked; `drive` is the upper-case letter the path lies on, C for rooted and relative
// names.
struct split_case {
  const char* dos_path;
  bool mapped;
  const char* base;
  std::vector<std::string> components;
  char drive;
};

TEST(SplitDosPath, MapsDrivesAndSeparators) {
  const std::vector<split_case> cases = {
      {"C:\\MP3\\a.mp3", true, "/", {"MP3", "a.mp3"}, 'C'},
      {"c:/mp3/", true, "/", {"mp3"}, 'C'},
      {"x:\\Songs\\\\Live", true, "/srv/x", {"Songs", "Live"}, 'X'},
      {"Y:\\a", true, "/srv/y", {"a"}, 'Y'},
      // A bare drive is its current directory: the working directory when
      // that lies inside the drive's directory, else the drive's root.
      {"X:", true, "/srv/x/music", {}, 'X'},
      {"x:sub\\a", true, "/srv/x/music", {"sub", "a"}, 'X'},
      {"X:..\\b", true, "/srv/x/music", {"..", "b"}, 'X'},
      {"C:", true, "/srv/x/music", {}, 'C'},
      {"Y:", true, "/srv/y", {}, 'Y'},
      {"Z:", true, "/srv/x/mu", {}, 'Z'},  // "/srv/x/music" is not inside "/srv/x/mu"
      // Rooted names lie on C:, other names below the working directory.
      {"\\tmp\\list.txt", true, "/", {"tmp", "list.txt"}, 'C'},
      {"/tmp/list.txt", true, "/", {"tmp", "list.txt"}, 'C'},
      {"list.txt", true, "/srv/x/music", {"list.txt"}, 'C'},
      {"a\\\\b//c\\", true, "/srv/x/music", {"a", "b", "c"}, 'C'},
      {"", true, "/srv/x/music", {}, 'C'},
      {"1:name", true, "/srv/x/music", {"1:name"}, 'C'},
      {"D:\\MP3", false, "", {}, 0},
      {"d:", false, "", {}, 0},
  };
  const drive_map map = test_map();
  for (const split_case& c : cases) {
    SCOPED_TRACE(c.dos_path);
    std::optional<host_location> where = split_dos_path(c.dos_path, map);
    ASSERT_EQ(where.has_value(), c.mapped);
    if (!where) continue;
    EXPECT_EQ(where->base, c.base);
    EXPECT_EQ(where->components, c.components);
    EXPECT_EQ(where->drive, c.drive);
  }
}

// A rooted name needs C: to be mapped, while a relative name rests on the working directory alone.
TEST(SplitDosPath, RootedNameFailsWhenCIsUnmapped) {
  drive_map map;
  map.root_of = [](char) -> std::optional<std::string> { return std::nullopt; };
  map.working_directory = "/home";
  EXPECT_FALSE(split_dos_path("\\a", map));
  ASSERT_TRUE(split_dos_path("a", map));
  EXPECT_EQ(split_dos_path("a", map)->base, "/home");
}

TEST(CheckNameLengths, LimitsNamesAndWholePath) {
  const std::string longest(max_name_length, 'n');
  EXPECT_EQ(check_name_lengths({"/", {longest}}), 0);
  EXPECT_EQ(check_name_lengths({"/", {longest + "n"}}), ENAMETOOLONG);
  // Each "123456789" adds ten bytes with its separator, so k of them after "/" join to 10k bytes:
  // max_host_path_length / 10 of them fit, and one more passes the limit.
  std::vector<std::string> many(max_host_path_length / 10, "123456789");
  EXPECT_EQ(check_name_lengths({"/", many}), 0);
  many.push_back("123456789");
  EXPECT_EQ(check_name_lengths({"/", many}), ENAMETOOLONG);
}

}  // namespace
}  // namespace catlog
