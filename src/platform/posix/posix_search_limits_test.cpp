// Searches hold few descriptors however deep a walk goes: each level of a
// walk keeps its search open while it walks the level below.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "testing/temp_dir.h"

namespace catlog {
namespace {

constexpr int depth = 300;

// Walks down `levels` nested directories named "d", keeping every search
// open on the way; true when the song at the bottom is found.
bool walk_down(dir_search& search, int levels) {
  dir_entry entry;
  while (search.find_next(entry)) {
    if (levels == 0 && entry.name == "song.mp3") return true;
    if (levels > 0 && entry.name == "d") {
      int error = 0;
      std::unique_ptr<dir_search> below = search.find_first_below(entry, 0x31, error);
      return below && walk_down(*below, levels - 1);
    }
  }
  return false;
}

// Runs `test` in a child process that may hold at most `descriptors` open
// files, on a file system whose drive D: is `root`; the child's exit status
// (0 when `test` passed, else what it returned or 2 when the limit could not
// be set).
int in_child_with_descriptors(rlim_t descriptors, const std::string& root,
                              const std::function<int(file_system&)>& test) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    struct rlimit few = {descriptors, descriptors};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(2);
    drive_map map;
    map.root_of = [root](char) { return std::optional<std::string>(root); };
    map.working_directory = root;
    auto fs = make_posix_file_system(map);
    ::_exit(test(*fs));
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(PosixSearchLimits, DeepWalkNeedsFewDescriptors) {
  testing::temp_dir dir;
  std::string path = dir.path();
  for (int i = 0; i < depth; ++i) {
    path += "/d";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  }
  testing::write_file(path + "/song.mp3", "x");

  EXPECT_EQ(in_child_with_descriptors(24, dir.path(),
                                      [](file_system& fs) {
                                        int error = 0;
                                        auto top = fs.find_first("D:\\*.*", 0x31, error);
                                        return top && walk_down(*top, depth) ? 0 : 1;
                                      }),
            0);
}

// Past the descriptor budget a search holds no descriptor of its folder. A
// folder moved away while it is searched, and another put at its path, must
// neither cost the entries already listed nor lead into the other folder.
TEST(PosixSearchLimits, SearchWithoutDescriptorKeepsToItsOwnFolder) {
  testing::temp_dir dir;
  for (const char* made : {"/music", "/music/a", "/music/b"}) {
    ASSERT_EQ(::mkdir((dir.path() + made).c_str(), 0755), 0);
  }
  testing::write_file(dir / "music/a/old.mp3", "x");
  testing::write_file(dir / "music/z.mp3", "x");

  const std::string root = dir.path();
  // With 17 descriptors no search has one to spare once its names are read.
  EXPECT_EQ(in_child_with_descriptors(
                17, root,
                [&root](file_system& fs) {
                  int error = 0;
                  auto music = fs.find_first("D:\\music\\*.*", 0x31, error);
                  if (!music) return 3;
                  dir_entry entry;
                  while (music->find_next(entry) && entry.name != "a") {
                  }
                  if (entry.name != "a") return 4;
                  if (::rename((root + "/music").c_str(), (root + "/moved").c_str()) != 0 ||
                      ::mkdir((root + "/music").c_str(), 0755) != 0 ||
                      ::mkdir((root + "/music/a").c_str(), 0755) != 0) {
                    return 5;
                  }
                  testing::write_file(root + "/music/a/other.mp3", "x");
                  // "a" is now another folder at the same path: not to be entered.
                  if (music->find_first_below(entry, 0x31, error) || error != ENOENT) return 6;
                  // The entries after it were listed before the move and are still there.
                  std::string rest;
                  while (music->find_next(entry)) rest += entry.name + " ";
                  return rest == "b z.mp3 " && music->error() == 0 ? 0 : 7;
                }),
            0);
}

bool ends_in_mp3(std::string_view name) { return name.ends_with(".mp3"); }

// The entries of D:\music as "name attrib size" words, for a caller that
// wants only the files ending in ".mp3".
std::string wanted_entries(file_system& fs) {
  int error = 0;
  auto search = fs.find_first("D:\\music\\*.*", 0x31, error);
  if (!search) return "error " + std::to_string(error);
  search->pass_over_files(ends_in_mp3);
  std::string out;
  dir_entry entry;
  while (search->find_next(entry)) {
    out += entry.name + " " + std::to_string(entry.attrib) + " " + std::to_string(entry.size) + " ";
  }
  return out;
}

// Told which files its caller wants, a search passes over the other regular
// files unseen, but still looks at links, whatever their names, to learn what
// they lead to; folders come with the directory bit alone. The same with a
// descriptor and without one, when the looks are made before it goes.
TEST(PosixSearchLimits, SearchToldWhichFilesAreWantedLooksOnlyAtThemAndAtLinks) {
  testing::temp_dir dir;
  for (const char* made : {"/music", "/music/sub"}) {
    ASSERT_EQ(::mkdir((dir.path() + made).c_str(), 0555), 0);
    ASSERT_EQ(::chmod((dir.path() + made).c_str(), 0755), 0);
  }
  testing::write_file(dir / "music/a.mp3", "abc");
  testing::write_file(dir / "music/b.txt", "x");
  ASSERT_EQ(::symlink("sub", (dir.path() + "/music/link-to-sub").c_str()), 0);
  ASSERT_EQ(::symlink("a.mp3", (dir.path() + "/music/song-link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir.path() + "/music/dangling.mp3").c_str()), 0);
  ASSERT_EQ(::chmod((dir.path() + "/music/sub").c_str(), 0555), 0);

  const std::string expected =
      ". 16 0 .. 16 0 a.mp3 32 3 link-to-sub 17 0 song-link.txt 32 3 sub 16 0 ";
  const std::string root = dir.path();
  drive_map map;
  map.root_of = [root](char) { return std::optional<std::string>(root); };
  map.working_directory = root;
  EXPECT_EQ(wanted_entries(*make_posix_file_system(map)), expected);
  // With 17 descriptors no search has one to spare once its names are read.
  EXPECT_EQ(in_child_with_descriptors(
                17, root,
                [&expected](file_system& fs) { return wanted_entries(fs) == expected ? 0 : 3; }),
            0);
}

}  // namespace
}  // namespace catlog
