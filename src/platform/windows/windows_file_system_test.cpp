// The cases of the file system contract that a Windows disk can show, run on
// a real folder: search order, mask, patterns, "." and "..", errors, nested
// searches, reading, replacing on commit, and 8.3 names. Windows has no
// drive map, so paths are the folder's own; names differ only by case are
// one name here, and a hidden file is one with the hidden attribute.
#include "platform/windows/windows_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/short_name.h"
#include "platform/windows/windows_api.h"

namespace catlog {
namespace {

namespace fs = std::filesystem;

// One entry of the test tree, which SetUp() creates under the temporary folder.
struct tree_entry {
  const char* path;     // below the folder, UTF-8
  DWORD attributes;     // set after creation; 0 for none
  const char* content;  // nullptr for a directory
};

// The entries are created in order, so each folder comes before what it holds. The mixed case, the
// hidden, read-only and system bits, the name without extension, the UTF-8 name and the space in
// "Live Set" feed the search, pattern and short-name tests.
const std::vector<tree_entry> tree = {
    {"MP3", 0, nullptr},
    {"MP3\\b.mp3", 0, "abc"},
    {"MP3\\A.MP3", 0, "a"},
    {"MP3\\hidden.mp3", FILE_ATTRIBUTE_HIDDEN, ""},
    {"MP3\\ReadOnly.mp3", FILE_ATTRIBUTE_READONLY, "ro"},
    {"MP3\\mp3song", 0, ""},
    {"MP3\\Sub", 0, nullptr},
    {"MP3\\Sub\\song.mp3", 0, "song"},
    {"MP3\\Locked", FILE_ATTRIBUTE_READONLY, nullptr},
    {"MP3\\Sys", FILE_ATTRIBUTE_SYSTEM, nullptr},
    {"MP3\\Gr\xc3\xbc\xc3\x9f"
     "e.mp3",
     0, "\xc3\xbc"},
    {"Live Set", 0, nullptr},
    {"Live Set\\Come Together.mp3", 0, "12345"},
    {"readme.txt", 0, "hello\n"},
};

// Errors become text, so one string comparison can match either a listing or a failure.
std::string error_text(int error) { return std::string("error ") + std::strerror(error); }

// "name attrib size" for every entry, or "error <text>".
std::string list(file_system& files, const std::string& text, uint8_t mask) {
  int error = 0;
  std::unique_ptr<dir_search> search = files.find_first(text, mask, error);
  if (!search) return error_text(error);
  std::string out;
  dir_entry entry;
  while (search->find_next(entry)) {
    char attrib[8];
    // The attribute byte is written as two hex digits, e.g. 21 for read-only plus archive.
    std::snprintf(attrib, sizeof attrib, "%02x", entry.attrib);
    out += entry.name + " " + attrib + " " + std::to_string(entry.size) + "\n";
  }
  return out;
}

// Reads in 64-byte steps until a read returns 0. A failure to open or to read gives error text
// instead of data.
std::string read_all(file_system& files, const std::string& path) {
  result<std::unique_ptr<byte_source>> source = files.open_read(path);
  if (!source) return error_text(source.error().code());
  std::string data;
  char buffer[64];
  for (;;) {
    int error = 0;
    ptrdiff_t n = (*source)->read(buffer, sizeof buffer, error);
    if (n < 0) return error_text(error);
    if (n == 0) return data;
    data.append(buffer, static_cast<size_t>(n));
  }
}

// Returns "ok", "abandoned", or the error text of the first step that fails: create, write or
// commit.
std::string write_file(file_system& files, const std::string& path, const std::string& bytes,
                       bool keep = true) {
  result<std::unique_ptr<output_file>> file = files.create(path);
  if (!file) return error_text(file.error().code());
  int error = 0;
  if (!(*file)->write(bytes.data(), bytes.size(), error)) return error_text(error);
  if (!keep) {
    (*file)->abandon();
    return "abandoned";
  }
  const status committed = (*file)->commit();
  return committed.ok() ? "ok" : error_text(committed.code());
}

std::string removed(file_system& files, const std::string& path) {
  const status done = files.remove(path);
  return done.ok() ? "ok" : error_text(done.code());
}

class WindowsFileSystem : public ::testing::Test {
 protected:
  // Each test gets a fresh folder with a random number in its name. That folder becomes the
  // current directory, so paths without a prefix resolve inside it; TearDown() restores the
  // previous one.
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("catlog-win-" + std::to_string(random()));
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);
    root_ = to_utf8(folder_.wstring()) + "\\";
    for (const tree_entry& e : tree) {
      const std::wstring path = to_wide(root_ + e.path);
      if (!e.content) {
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << e.path;
      } else {
        std::ofstream(fs::path(path), std::ios::binary) << e.content;
      }
    }
    // Attributes go on in a second pass, after every entry exists, and are ORed into what the
    // system already set.
    for (const tree_entry& e : tree) {
      if (e.attributes) {
        const std::wstring path = to_wide(root_ + e.path);
        ASSERT_TRUE(
            SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | e.attributes));
      }
    }
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    // Attributes are reset to normal throughout before removal, since Windows will not delete a
    // read-only file. Errors are ignored, so cleanup never fails a test.
    for (auto it = fs::recursive_directory_iterator(folder_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(folder_, ignored);
  }

  // Every name in `dir` (below the folder), hidden and system ones too.
  std::string names(const std::string& dir) { return list(*files_, root_ + dir + "*.*", 0x37); }

  fs::path folder_;
  fs::path previous_;
  std::string root_;  // the folder as a path ending in "\"
  // Every test runs on a long-name file system unless it makes its own, as ShortNames does.
  std::unique_ptr<file_system> files_ = make_windows_file_system(true);
};

TEST_F(WindowsFileSystem, SearchesApplyOrderMaskPatternAndCase) {
  struct search_case {
    const char* what;
    std::string text;
    uint8_t mask;
    std::string expected;
  };
  const std::string mp3 = root_ + "MP3\\";
  // Not every file system keeps the read-only bit of a folder (wine's does
  // not); the search must report what the system keeps.
  char locked[16];
  // Locked's expected line comes from the attributes the system kept, masked to the DOS bits, so
  // it holds whether or not the read-only bit survived.
  std::snprintf(locked, sizeof locked, "Locked %02lx 0\n",
                GetFileAttributesW(to_wide(mp3 + "Locked").c_str()) & 0x37);
  const std::string gruesse =
      "Gr\xc3\xbc\xc3\x9f"
      "e.mp3";
  // With 0x31 the hidden and system entries drop out, and 0x37 brings them back. 0x00 leaves out
  // every directory but still lists ReadOnly.mp3. Byte order puts upper-case initials and the
  // UTF-8 name before b.mp3 and mp3song. "?.*" matches ".." but not ".".
  const std::vector<search_case> cases = {
      {"dots first, then byte order of UTF-8 names", mp3 + "*.*", 0x31,
       ". 10 0\n.. 10 0\nA.MP3 20 1\n" + gruesse + " 20 2\n" + locked +
           "ReadOnly.mp3 21 2\n"
           "Sub 10 0\nb.mp3 20 3\nmp3song 20 0\n"},
      {"hidden and system entries with their bits", mp3 + "*.*", 0x37,
       ". 10 0\n.. 10 0\nA.MP3 20 1\n" + gruesse + " 20 2\n" + locked +
           "ReadOnly.mp3 21 2\n"
           "Sub 10 0\nSys 14 0\nb.mp3 20 3\nhidden.mp3 22 0\nmp3song 20 0\n"},
      {"read-only and archive bits do not filter", mp3 + "*.*", 0x00,
       "A.MP3 20 1\n" + gruesse + " 20 2\nReadOnly.mp3 21 2\nb.mp3 20 3\nmp3song 20 0\n"},
      {"extension pattern", mp3 + "*.mp3", 0x31,
       "A.MP3 20 1\n" + gruesse + " 20 2\nReadOnly.mp3 21 2\nb.mp3 20 3\n"},
      {"question mark", root_ + "MP3/?.*", 0x31, ".. 10 0\nA.MP3 20 1\nb.mp3 20 3\n"},
      {"case-blind path", root_ + "mp3\\SUB\\*.*", 0x31, ". 10 0\n.. 10 0\nsong.mp3 20 4\n"},
      {"no prefix is the working directory", "*.TXT", 0x31, "readme.txt 20 6\n"},
      {"a bare drive is its current directory", root_.substr(0, 2) + "*.txt", 0x31,
       "readme.txt 20 6\n"},
      {"missing directory", mp3 + "nowhere\\*.*", 0x31, error_text(ENOENT)},
  };
  for (const search_case& c : cases) {
    EXPECT_EQ(list(*files_, c.text, c.mask), c.expected) << c.what << ": " << c.text;
  }
  // A file where a folder should be is either error the contract allows.
  const std::string through_file = list(*files_, root_ + "readme.txt\\*.*", 0x31);
  EXPECT_TRUE(through_file == error_text(ENOENT) || through_file == error_text(ENOTDIR))
      << through_file;
}

// Searching Sub from inside the parent must leave the parent's position intact, so the parent goes
// on after the inner search and "back" is recorded once. Both the inner search and the one started
// by the upper-case path must report the same directory_id, which the parent's id must not equal.
TEST_F(WindowsFileSystem, NestedSearchesKeepTheirOwnState) {
  int error = 0;
  std::unique_ptr<dir_search> parent = files_->find_first(root_ + "MP3\\*.*", 0x31, error);
  ASSERT_TRUE(parent);
  std::vector<std::string> seen;
  dir_entry entry;
  while (parent->find_next(entry)) {
    if (entry.name != "Sub") continue;
    std::unique_ptr<dir_search> below = parent->find_first_below(entry, 0x31, error);
    ASSERT_TRUE(below) << std::strerror(error);
    std::unique_ptr<dir_search> by_path = files_->find_first(root_ + "MP3\\SUB\\*.*", 0x31, error);
    ASSERT_TRUE(by_path);
    EXPECT_EQ(below->directory_id(), by_path->directory_id());
    EXPECT_NE(below->directory_id(), parent->directory_id());
    dir_entry inner;
    while (below->find_next(inner)) seen.push_back("Sub\\" + inner.name);
    seen.push_back("back");
  }
  // The parent ran to its end without a read error.
  EXPECT_EQ(parent->error(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Sub\\.", "Sub\\..", "Sub\\song.mp3", "back"}));
}

// open_read finds names without regard to case, relative to the current folder, and with "/" as
// separator.
TEST_F(WindowsFileSystem, OpenReadResolvesLikeTheSearch) {
  EXPECT_EQ(read_all(*files_, root_ + "readme.txt"), "hello\n");
  EXPECT_EQ(read_all(*files_, root_ + "README.TXT"), "hello\n");
  EXPECT_EQ(read_all(*files_, "readme.txt"), "hello\n");
  EXPECT_EQ(read_all(*files_, root_ + "mp3/gr\xc3\xbc\xc3\x9f"
                                      "e.MP3"),
            "\xc3\xbc");
  // A folder gives EISDIR and a missing file gives ENOENT.
  EXPECT_EQ(read_all(*files_, root_ + "MP3"), error_text(EISDIR));
  EXPECT_EQ(read_all(*files_, root_ + "none.txt"), error_text(ENOENT));
}

// The new content is not visible before commit(). Afterwards the listing still shows readme.txt in
// its stored case, with the new 8-byte size and no extra file.
TEST_F(WindowsFileSystem, CreatedFileAppearsWholeOnCommitUnderItsOldName) {
  const std::string before = names("");
  result<std::unique_ptr<output_file>> created = files_->create(root_ + "README.TXT");
  ASSERT_TRUE(created) << created.error().message();
  std::unique_ptr<output_file> file = std::move(*created);
  int error = 0;
  ASSERT_TRUE(file->write("new ", 4, error));
  ASSERT_TRUE(file->write("list", 4, error));
  EXPECT_EQ(read_all(*files_, root_ + "readme.txt"), "hello\n");
  const status committed = file->commit();
  ASSERT_TRUE(committed.ok()) << committed.message();
  EXPECT_EQ(read_all(*files_, root_ + "readme.txt"), "new list");
  // The file keeps the name it had, and no temporary is left.
  EXPECT_EQ(names(""), ". 10 0\n.. 10 0\nLive Set 10 0\nMP3 10 0\nreadme.txt 20 8\n");
  // A relative path creates the file in the current folder, and an upper-case name finds it again.
  EXPECT_EQ(write_file(*files_, "new.txt", "w"), "ok");
  EXPECT_EQ(read_all(*files_, root_ + "NEW.TXT"), "w");
}

// Neither abandon() nor dropping an uncommitted file may change readme.txt or leave any file, so
// the listing must equal the first one.
TEST_F(WindowsFileSystem, AbandonedFileLeavesTheOlderOneAndNothingElse) {
  const std::string before = names("");
  EXPECT_EQ(write_file(*files_, root_ + "readme.txt", "broken", false), "abandoned");
  EXPECT_EQ(write_file(*files_, root_ + "fresh.txt", "broken", false), "abandoned");
  {
    // This file is destroyed at the closing brace without commit() or abandon().
    result<std::unique_ptr<output_file>> dropped = files_->create(root_ + "readme.txt");
    ASSERT_TRUE(dropped);
    int error = 0;
    ASSERT_TRUE((*dropped)->write("x", 1, error));
  }
  EXPECT_EQ(read_all(*files_, root_ + "readme.txt"), "hello\n");
  EXPECT_EQ(names(""), before);
  // A device is written in place, with no temporary beside it.
  EXPECT_EQ(write_file(*files_, "NUL", "gone"), "ok");
  EXPECT_EQ(names(""), before);
}

// create and remove must refuse each path with the same errno. A missing folder gives ENOENT. A
// folder gives EISDIR, and so do a trailing separator and a bare drive, which have no last name.
TEST_F(WindowsFileSystem, CreateAndRemoveRefuseWhatTheyCannotDo) {
  const std::vector<std::pair<std::string, int>> cases = {
      {root_ + "nowhere\\a.txt", ENOENT},
      {root_ + "MP3", EISDIR},
      {root_ + "MP3\\", EISDIR},
      {root_.substr(0, 2), EISDIR},
  };
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(write_file(*files_, path, "x"), error_text(error)) << path;
    EXPECT_EQ(removed(*files_, path), error_text(error)) << path;
  }
  EXPECT_EQ(removed(*files_, root_ + "none.txt"), error_text(ENOENT));
  // remove matches the name without regard to case, and the file is gone afterwards.
  EXPECT_EQ(removed(*files_, root_ + "README.txt"), "ok");
  EXPECT_EQ(read_all(*files_, root_ + "readme.txt"), error_text(ENOENT));
  // hardware_concurrency() may return 0, but the clamp keeps the count at 1 or more.
  EXPECT_GE(files_->search_threads(), 1u);
}

// Each existing name takes its stored case, e.g. mp3\SUB\SONG.MP3 becomes MP3\Sub\song.mp3.
// Relative paths are made full from the current folder, and from the first missing name (nowhere)
// the rest stays as written.
TEST_F(WindowsFileSystem, HostPathTakesTheStoredNamesThatExist) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {root_ + "mp3\\SUB\\SONG.MP3", root_ + "MP3\\Sub\\song.mp3"},
      {root_ + "mp3/sub/", root_ + "MP3\\Sub\\"},
      {"mp3\\nowhere\\X.txt", root_ + "MP3\\nowhere\\X.txt"},
      {"README.TXT", root_ + "readme.txt"},
  };
  for (const auto& [dos_path, expected] : cases) {
    result<std::string> host = files_->host_path(dos_path);
    // A failure becomes error text, so it shows up in the mismatch message.
    EXPECT_EQ(host.value_or(error_text(host.error().code())), expected) << dos_path;
  }
}

// Without long names every entry goes by an 8.3 name, whatever the system
// makes it, and paths take those names.
TEST_F(WindowsFileSystem, ShortNames) {
  // The root listing must hold three names that fit 8.3: MP3, README.TXT, and whatever name the
  // system gives Live Set, which is taken as the one that is neither of the others.
  std::unique_ptr<file_system> short_files = make_windows_file_system(false);
  int error = 0;
  std::unique_ptr<dir_search> root = short_files->find_first(root_ + "*.*", 0x31, error);
  ASSERT_TRUE(root) << std::strerror(error);
  std::vector<std::string> seen;
  dir_entry entry;
  std::string live_set;
  while (root->find_next(entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    seen.push_back(entry.name);
    EXPECT_TRUE(fits_short_name(entry.name)) << entry.name;
    if (entry.name != "MP3" && entry.name != "README.TXT") live_set = entry.name;
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "README.TXT"), seen.end());
  ASSERT_FALSE(live_set.empty());

  // A hand-made directory entry for Live Set's 8.3 name: the attribute is directory and the size
  // is 0.
  std::unique_ptr<dir_search> below = root->find_first_below({live_set, 0x10, 0}, 0x31, error);
  ASSERT_TRUE(below) << std::strerror(error);
  std::string song;
  while (below->find_next(entry)) song = entry.name;
  EXPECT_TRUE(fits_short_name(song)) << song;
  EXPECT_NE(song, "Come Together.mp3");
  // The 8.3 names also work in an open_read path and give the file's content.
  EXPECT_EQ(read_all(*short_files, root_ + live_set + "\\" + song), "12345");
  EXPECT_EQ(list(*short_files, root_ + "mp3\\A.*", 0x31), "A.MP3 20 1\n");
  // Patterns match the reported name, so "b.*" finds the file, which is listed upper-cased as
  // B.MP3.
  EXPECT_EQ(list(*short_files, root_ + "mp3\\b.*", 0x31), "B.MP3 20 3\n");
}

}  // namespace
}  // namespace catlog
