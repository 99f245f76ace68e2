// One set of cases run against the POSIX file system on a real temporary
// directory and against the in-memory one, so that the fake the other tests
// rely on cannot drift from the real thing. Cases that need the host (links,
// FIFOs, permissions, sparse files, names a test helper cannot express)
// follow for the POSIX file system alone.
// Not built on Windows: the real side needs links, FIFOs and POSIX modes.
// The Windows file system has its own tests (platform/windows/).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_pattern.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/posix/posix_file_system.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

namespace fs = std::filesystem;

// The tree every implementation is given, below drive X:. Attribute bytes
// are what a search must report; on disk the read-only bit becomes a mode
// without write permission and the hidden bit comes from the leading dot.
struct tree_entry {
  // A backslash-separated path below X:.
  const char* path;
  // The attribute byte a search must report; only the directory and read-only bits steer how the
  // entry is made.
  uint8_t attrib;
  const char* content;  // files only
};

// Order matters: make_on_disk creates entries in turn, so each folder comes before its contents.
// Case holds MUSIC, Music and music, which differ only in letter case, so lookups can show that an
// exact name wins and that otherwise the first in byte order wins (upper-case letters sort first).
// Locked is a read-only folder and .cfg a hidden one.
const std::vector<tree_entry> tree = {
    {"MP3", 0x10, nullptr},
    {"MP3\\b.mp3", 0x20, "abc"},
    {"MP3\\A.MP3", 0x20, "a"},
    {"MP3\\.hidden.mp3", 0x22, ""},
    {"MP3\\ReadOnly.mp3", 0x21, "ro"},
    {"MP3\\mp3song", 0x20, ""},
    {"MP3\\Sub", 0x10, nullptr},
    {"MP3\\Sub\\song.mp3", 0x20, "song"},
    {"MP3\\Locked", 0x11, nullptr},
    {"MP3\\.cfg", 0x12, nullptr},
    {"Case", 0x10, nullptr},
    {"Case\\MUSIC", 0x10, nullptr},
    {"Case\\MUSIC\\upper.txt", 0x20, "U"},
    {"Case\\Music", 0x10, nullptr},
    {"Case\\Music\\mixed.txt", 0x20, "M"},
    {"Case\\music", 0x10, nullptr},
    {"Case\\music\\lower.txt", 0x20, "L"},
    {"readme.txt", 0x20, "hello\n"},
};

// Turns a tree path into a host path below `root` by swapping every backslash for a slash.
std::string host_of(const std::string& root, const char* dos_relative) {
  std::string path = root + "/" + dos_relative;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// A temporary directory that is removed with everything in it.
class temp_dir {
 public:
  // mkdtemp fills in the X's and creates the directory. If it fails, path_ stays empty, which both
  // fixtures assert against. canonical resolves any symbolic link in the result, so root_ names
  // the directory itself.
  temp_dir() {
    char pattern[] = "/tmp/catlog-fs-XXXXXX";
    if (mkdtemp(pattern)) path_ = fs::canonical(pattern).string();
  }
  ~temp_dir() {
    if (path_.empty()) return;
    std::error_code ignored;
    // Give back write and search permission so that everything can go.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      // Each directory gets its permissions before increment descends into it, so folders a test
      // made 0000 or 0311 can still be entered. Links are skipped because permissions would act on
      // their targets.
      if (!it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    // Failures go to `ignored` instead of being thrown.
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Maps C to the host root and X to the test's directory, nothing else, so Q serves as an unmapped
// drive. The working directory is X's root, so "x:" and names without a drive land there.
drive_map map_with_x(const std::string& x_root) {
  drive_map map;
  map.root_of = [x_root](char drive) -> std::optional<std::string> {
    if (drive == 'C') return std::string("/");
    if (drive == 'X') return x_root;
    return std::nullopt;
  };
  map.working_directory = x_root;
  return map;
}

// Builds the tree with host calls. The hidden bit needs no extra step, since it follows from the
// leading dot, and the archive bit follows from being a regular file.
void make_on_disk(const std::string& root) {
  for (const tree_entry& e : tree) {
    const std::string path = host_of(root, e.path);
    if (e.attrib & attr_directory) {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    } else {
      std::ofstream(path, std::ios::binary) << e.content;
    }
  }
  // Permissions last, so that a read-only directory could still be filled.
  for (const tree_entry& e : tree) {
    if (e.attrib & attr_readonly) {
      // On disk, read-only means no write permission; a folder keeps read and search permission so
      // it can still be listed.
      const mode_t mode = (e.attrib & attr_directory) ? 0555 : 0444;
      ASSERT_EQ(chmod(host_of(root, e.path).c_str(), mode), 0);
    }
  }
}

// Builds the same tree in memory, starting with X's root and passing each attribute byte as given.
// root_ serves only the drive map, so host_path answers match the disk's.
std::unique_ptr<file_system> make_in_memory(const std::string& root) {
  auto memory = std::make_unique<memory_file_system>(map_with_x(root));
  memory->add_dir("X:\\");
  for (const tree_entry& e : tree) {
    const std::string path = std::string("X:\\") + e.path;
    if (e.attrib & attr_directory) {
      memory->add_dir(path, e.attrib);
    } else {
      memory->add_text_file(path, e.content, e.attrib);
    }
  }
  return memory;
}

// "name attrib size" for every entry, or "error <text>".
std::string list(file_system& fs, const std::string& text, uint8_t mask) {
  int error = 0;
  std::unique_ptr<dir_search> search = fs.find_first(text, mask, error);
  if (!search) return std::string("error ") + std::strerror(error);
  std::string out;
  dir_entry entry;
  while (search->find_next(entry)) {
    char attrib[8];
    // Two hex digits, so a FIFO's attribute 0x04 prints as "04".
    std::snprintf(attrib, sizeof attrib, "%02x", entry.attrib);
    out += entry.name + " " + attrib + " " + std::to_string(entry.size) + "\n";
  }
  return out;
}

// Reads in 64-byte chunks until read returns 0; a negative count is an error. Texts come from
// error_text, so the program's own codes, such as error_not_regular_file, read as words.
std::string read_all(file_system& fs, const std::string& path) {
  result<std::unique_ptr<byte_source>> source = fs.open_read(path);
  if (!source) return std::string("error ") + error_text(source.error().code());
  std::string data;
  char buffer[64];
  for (;;) {
    int error = 0;
    ptrdiff_t n = (*source)->read(buffer, sizeof buffer, error);
    if (n < 0) return std::string("error ") + error_text(error);
    if (n == 0) return data;
    data.append(buffer, static_cast<size_t>(n));
  }
}

// Creates `path`, writes `bytes` and commits; "ok" or "error <text>". With
// `keep` false the file is abandoned instead of committed.
std::string write_file(file_system& fs, const std::string& path, const std::string& bytes,
                       bool keep = true) {
  result<std::unique_ptr<output_file>> file = fs.create(path);
  if (!file) return "error " + error_text(file.error().code());
  int error = 0;
  // A failed write returns before commit or abandon, so the file's destructor gives it up.
  if (!(*file)->write(bytes.data(), bytes.size(), error)) return "error " + error_text(error);
  if (!keep) {
    (*file)->abandon();
    return "abandoned";
  }
  const status committed = (*file)->commit();
  if (!committed.ok()) return "error " + error_text(committed.code());
  return "ok";
}

// Every name in a directory, hidden ones too.
std::string names(file_system& fs, const std::string& dir) {
  // The mask 0x17 holds the hidden, system and directory bits, and archive never filters, so every
  // entry is admitted.
  return list(fs, dir + "*.*", attr_readonly | attr_hidden | attr_system | attr_directory);
}

std::string removed(file_system& fs, const std::string& path) {
  const status done = fs.remove(path);
  return done.ok() ? "ok" : std::string("error ") + std::strerror(done.code());
}

enum class implementation { posix, memory };

// Runs each contract test once per implementation, each on a fresh temporary directory. dir_ is
// declared before fs_, so fs_ is destroyed first and the directory is removed only after the file
// system is gone.
class FileSystemContract : public ::testing::TestWithParam<implementation> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty()) << "mkdtemp failed";
    root_ = dir_.path();
    if (GetParam() == implementation::posix) {
      make_on_disk(root_);
      fs_ = make_posix_file_system(map_with_x(root_));
    } else {
      fs_ = make_in_memory(root_);
    }
  }

  temp_dir dir_;
  std::string root_;
  std::unique_ptr<file_system> fs_;
};

struct search_case {
  const char* what;
  std::string text;
  uint8_t mask;
  std::string expected;
};

TEST_P(FileSystemContract, SearchesApplyOrderMaskPatternAndCase) {
  // The expected lists are in byte order: upper-case names sort first, so A.MP3, Locked,
  // ReadOnly.mp3 and Sub precede b.mp3. "?.*" takes ".." ("?" on one dot, the literal dot on the
  // other, "*" empty) but not ".", which has no byte left for the dot and holds a dot, so the ".*"
  // rule does not apply. In Locked, "." carries Locked's 0x11 and ".." its parent's 0x10.
  const std::vector<search_case> cases = {
      {"dots first, then byte order; no hidden entries with 0x31", "X:\\MP3\\*.*", 0x31,
       ". 10 0\n.. 10 0\nA.MP3 20 1\nLocked 11 0\nReadOnly.mp3 21 2\nSub 10 0\nb.mp3 20 3\n"
       "mp3song 20 0\n"},
      {"hidden entries with the hidden bit", "X:\\MP3\\*.*", 0x37,
       ". 10 0\n.. 10 0\n.cfg 12 0\n.hidden.mp3 22 0\nA.MP3 20 1\nLocked 11 0\n"
       "ReadOnly.mp3 21 2\nSub 10 0\nb.mp3 20 3\nmp3song 20 0\n"},
      {"read-only and archive bits do not filter; no directories without 0x10", "X:\\MP3\\*.*",
       0x00, "A.MP3 20 1\nReadOnly.mp3 21 2\nb.mp3 20 3\nmp3song 20 0\n"},
      {"the root of a drive has no dots", "X:\\*.*", 0x31,
       "Case 10 0\nMP3 10 0\nreadme.txt 20 6\n"},
      {"a bare drive is the working directory, here the root", "x:*.*", 0x31,
       "Case 10 0\nMP3 10 0\nreadme.txt 20 6\n"},
      {"no prefix is the working directory", "*.TXT", 0x31, "readme.txt 20 6\n"},
      {"pattern after a prefix without separator", "x:\\mp3\\MP3*.*", 0x31, "mp3song 20 0\n"},
      {"extension pattern", "X:\\MP3\\*.mp3", 0x31, "A.MP3 20 1\nReadOnly.mp3 21 2\nb.mp3 20 3\n"},
      {"question mark (\"..\" fits \"?.*\")", "X:/MP3/?.*", 0x31,
       ".. 10 0\nA.MP3 20 1\nb.mp3 20 3\n"},
      {"exact component first", "X:\\Case\\Music\\*.*", 0x31, ". 10 0\n.. 10 0\nmixed.txt 20 1\n"},
      {"else first case-insensitive match in byte order", "X:\\CASE\\mUSIC\\*.*", 0x31,
       ". 10 0\n.. 10 0\nupper.txt 20 1\n"},
      {"read-only directory searched", "X:\\MP3\\Locked\\*.*", 0x31, ". 11 0\n.. 10 0\n"},
      {"missing directory", "X:\\MP3\\nowhere\\*.*", 0x31, "error No such file or directory"},
      {"unmapped drive", "Q:\\*.*", 0x31, "error No such file or directory"},
      {"a file as directory", "X:\\readme.txt\\*.*", 0x31, "error Not a directory"},
      {"name too long", "X:\\" + std::string(256, 'n') + "\\*.*", 0x31, "error File name too long"},
  };
  // Each row reports its description and text on failure. "X:\CASE\mUSIC" lands in MUSIC, the
  // first of the three spellings in byte order, hence upper.txt.
  for (const search_case& c : cases) {
    EXPECT_EQ(list(*fs_, c.text, c.mask), c.expected) << c.what << ": " << c.text;
  }
}

// Names holding ".mp3" in any letter case: the files a walk wants.
bool holds_mp3(std::string_view name) {
  // OR-ing 0x20 maps only 'M' and 'm' onto 'm' and only 'P' and 'p' onto 'p', while '3' is
  // compared as it is. The bound i + 4 <= size keeps short names from being read past their end.
  // "ReadOnly.mp3" holds ".mp3"; "mp3song" does not.
  for (size_t i = 0; i + 4 <= name.size(); ++i) {
    if (name[i] == '.' && (name[i + 1] | 0x20) == 'm' && (name[i + 2] | 0x20) == 'p' &&
        name[i + 3] == '3') {
      return true;
    }
  }
  return false;
}

// The entries of a search as "name attrib size" lines, each file and folder
// once, told which files are wanted or not.
std::set<std::string> entries(file_system& fs, const std::string& text, file_wanted wanted) {
  int error = 0;
  std::unique_ptr<dir_search> search = fs.find_first(text, 0x37, error);
  // A set, so only which lines appear counts, not their order; the mask 0x37 takes in every entry.
  std::set<std::string> out;
  if (!search) return {std::string("error ") + std::strerror(error)};
  // This must come before the first find_next; with nullptr the search is left as it is and
  // returns every file.
  if (wanted) search->pass_over_files(wanted);
  dir_entry entry;
  while (search->find_next(entry)) {
    // A folder's read-only bit may be left out once files are passed over.
    const uint8_t attrib =
        entry.attrib & attr_directory ? entry.attrib & ~attr_readonly : entry.attrib;
    out.insert(entry.name + " " + std::to_string(attrib) + " " + std::to_string(entry.size));
  }
  return out;
}

// A search told which files its caller wants returns each of them and each
// folder as it would have, and nothing it would not have; the others it may
// pass over.
TEST_P(FileSystemContract, SearchToldWhichFilesAreWantedReturnsThemAndEveryFolder) {
  for (const char* dir : {"X:\\MP3\\*.*", "X:\\*.*", "X:\\MP3\\Sub\\*.*"}) {
    const std::set<std::string> all = entries(*fs_, dir, nullptr);
    const std::set<std::string> told = entries(*fs_, dir, holds_mp3);
    for (const std::string& e : all) {
      const std::string name = e.substr(0, e.find(' '));
      // The attribute follows the name in decimal; no name in the tree holds a space, so the first
      // space ends the name.
      const bool folder = std::stoi(e.substr(name.size() + 1)) & attr_directory;
      if (folder || holds_mp3(name)) {
        EXPECT_TRUE(told.count(e)) << e << " in " << dir;
      }
    }
    // The told search may return fewer files but no line the full search lacks.
    for (const std::string& e : told) EXPECT_TRUE(all.count(e)) << e << " in " << dir;
  }
}

TEST_P(FileSystemContract, NestedSearchesKeepTheirOwnState) {
  int error = 0;
  std::unique_ptr<dir_search> parent = fs_->find_first("X:\\MP3\\*.*", 0x31, error);
  ASSERT_TRUE(parent);
  std::vector<std::string> seen;
  dir_entry entry;
  while (parent->find_next(entry)) {
    seen.push_back(entry.name);
    if (entry.name != "Sub") continue;
    // Entered while the parent is mid-listing. The same folder reached by path, spelt SUB, must
    // share its identity, and the parent must go on with b.mp3 and mp3song afterwards, as the
    // expected order shows.
    std::unique_ptr<dir_search> below = parent->find_first_below(entry, 0x31, error);
    ASSERT_TRUE(below) << std::strerror(error);
    std::unique_ptr<dir_search> by_path = fs_->find_first("X:\\MP3\\SUB\\*.*", 0x31, error);
    ASSERT_TRUE(by_path);
    EXPECT_EQ(below->directory_id(), by_path->directory_id());
    EXPECT_NE(below->directory_id(), parent->directory_id());
    dir_entry inner;
    while (below->find_next(inner)) seen.push_back("Sub\\" + inner.name);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{".", "..", "A.MP3", "Locked", "ReadOnly.mp3", "Sub", "Sub\\.",
                                      "Sub\\..", "Sub\\song.mp3", "b.mp3", "mp3song"}));
}

TEST_P(FileSystemContract, OpenReadResolvesLikeTheSearch) {
  EXPECT_EQ(read_all(*fs_, "X:\\readme.txt"), "hello\n");
  EXPECT_EQ(read_all(*fs_, "x:/README.TXT"), "hello\n");
  EXPECT_EQ(read_all(*fs_, "readme.txt"), "hello\n");
  // "case" resolves to Case and MUSIC exists exactly, so MIXED.TXT is sought in MUSIC and not
  // found. muSic has no exact match and falls to MUSIC, first in byte order, hence "U".
  EXPECT_EQ(read_all(*fs_, "X:\\case\\MUSIC\\MIXED.TXT"), "error No such file or directory");
  EXPECT_EQ(read_all(*fs_, "X:\\case\\music\\LOWER.TXT"), "L");
  EXPECT_EQ(read_all(*fs_, "X:\\case\\muSic\\upper.txt"), "U");
  EXPECT_EQ(read_all(*fs_, "X:\\MP3"), "error Is a directory");
  EXPECT_EQ(read_all(*fs_, "X:\\none.txt"), "error No such file or directory");
  EXPECT_EQ(read_all(*fs_, "Q:\\readme.txt"), "error No such file or directory");
}

TEST_P(FileSystemContract, CreatedFileAppearsWholeOnCommit) {
  result<std::unique_ptr<output_file>> created = fs_->create("X:\\list.txt");
  ASSERT_TRUE(created) << created.error().message();
  std::unique_ptr<output_file> file = std::move(*created);
  int error = 0;
  ASSERT_TRUE(file->write("new ", 4, error));
  ASSERT_TRUE(file->write("list", 4, error));
  // Before commit nothing is visible at the path, not even an empty file.
  EXPECT_EQ(read_all(*fs_, "X:\\list.txt"), "error No such file or directory");
  const status committed = file->commit();
  ASSERT_TRUE(committed.ok()) << committed.message();
  EXPECT_EQ(read_all(*fs_, "X:\\list.txt"), "new list");
  file.reset();
  // Once the file is released, the root shows list.txt with its 8 bytes and no temporary beside
  // it.
  EXPECT_EQ(names(*fs_, "X:\\"), "Case 10 0\nMP3 10 0\nlist.txt 20 8\nreadme.txt 20 6\n");
}

TEST_P(FileSystemContract, CreateReplacesTheExistingNameWhateverItsCase) {
  EXPECT_EQ(write_file(*fs_, "x:\\case\\music\\LOWER.TXT", "new"), "ok");
  EXPECT_EQ(read_all(*fs_, "X:\\Case\\music\\lower.txt"), "new");
  // The replaced file keeps its stored name "lower.txt", not the spelling it was given.
  EXPECT_EQ(names(*fs_, "X:\\Case\\music\\"), ". 10 0\n.. 10 0\nlower.txt 20 3\n");
  // The new name is kept as written, in MUSIC, where mUSIC resolves.
  EXPECT_EQ(write_file(*fs_, "X:\\CASE\\mUSIC\\New.Txt", "n"), "ok");
  EXPECT_EQ(read_all(*fs_, "X:\\Case\\MUSIC\\New.Txt"), "n");
  EXPECT_EQ(write_file(*fs_, "new.txt", "w"), "ok");  // the working directory
  EXPECT_EQ(read_all(*fs_, "X:\\new.txt"), "w");
}

TEST_P(FileSystemContract, AbandonedFileLeavesTheOlderOneAndNothingElse) {
  // A snapshot of the root listing, used afterwards to show that no temporary was left.
  const std::string before = names(*fs_, "X:\\");
  EXPECT_EQ(write_file(*fs_, "X:\\readme.txt", "broken", false), "abandoned");
  EXPECT_EQ(write_file(*fs_, "X:\\fresh.txt", "broken", false), "abandoned");
  {
    result<std::unique_ptr<output_file>> dropped = fs_->create("X:\\readme.txt");
    ASSERT_TRUE(dropped);
    int error = 0;
    ASSERT_TRUE((*dropped)->write("x", 1, error));
  }  // neither committed nor abandoned
  // All three attempts leave readme.txt and the root listing as they were.
  EXPECT_EQ(read_all(*fs_, "X:\\readme.txt"), "hello\n");
  EXPECT_EQ(names(*fs_, "X:\\"), before);
}

// A folder that takes no new entry (on disk: one without write permission,
// which root ignores; in memory: a fault) cannot hold the temporary that
// replaces a file in it, so a writable file there is refused, not written in
// place, and stays as it was.
TEST_P(FileSystemContract, FolderTakingNoTemporaryKeepsItsFilesAsOrdinaryUser) {
  if (GetParam() == implementation::posix) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write in every folder";
    ASSERT_EQ(chmod(host_of(root_, "MP3").c_str(), 0555), 0);
  } else {
    static_cast<memory_file_system&>(*fs_).inject(
        {memory_file_system::fault_point::closed_folder, "X:\\MP3", EACCES});
  }
  const std::string before = names(*fs_, "X:\\MP3\\");
  // B.mp3 matches the existing b.mp3, which may itself be written, so the refusal carries EACCES
  // as the cause inside error_no_temporary. A new name in the same folder gets plain EACCES, since
  // there is no file to replace.
  EXPECT_EQ(write_file(*fs_, "X:\\MP3\\B.mp3", "new"),
            "error " + error_text(error_no_temporary(EACCES)));
  EXPECT_EQ(write_file(*fs_, "X:\\MP3\\new.mp3", "new"), "error " + error_text(EACCES));
  EXPECT_EQ(removed(*fs_, "X:\\MP3\\b.mp3"), "error " + error_text(EACCES));
  EXPECT_EQ(read_all(*fs_, "X:\\MP3\\b.mp3"), "abc");
  EXPECT_EQ(names(*fs_, "X:\\MP3\\"), before);
  // Beside it, files are replaced as ever.
  EXPECT_EQ(write_file(*fs_, "X:\\MP3\\Sub\\song.mp3", "new"), "ok");
}

TEST_P(FileSystemContract, CreateAndRemoveRefuseWhatTheyCannotDo) {
  // create and remove refuse each path with the same text; "X:" has no last name, which counts as
  // a directory.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"X:\\nowhere\\a.txt", "No such file or directory"},
      {"X:\\readme.txt\\a.txt", "Not a directory"},
      {"Q:\\a.txt", "No such file or directory"},
      {"X:\\MP3", "Is a directory"},
      {"X:", "Is a directory"},
      {"X:\\" + std::string(256, 'n'), "File name too long"},
  };
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(write_file(*fs_, path, "x"), "error " + error) << path;
    EXPECT_EQ(removed(*fs_, path), "error " + error) << path;
  }
  EXPECT_EQ(removed(*fs_, "X:\\none.txt"), "error No such file or directory");
}

TEST_P(FileSystemContract, RemoveTakesTheFileWhateverItsCase) {
  EXPECT_EQ(removed(*fs_, "x:\\README.TXT"), "ok");
  EXPECT_EQ(read_all(*fs_, "X:\\readme.txt"), "error No such file or directory");
  EXPECT_EQ(removed(*fs_, "X:\\readme.txt"), "error No such file or directory");
  // At least 1 on both sides, where 1 means one thread only.
  EXPECT_GE(fs_->search_threads(), 1u);
}

TEST_P(FileSystemContract, HostPathNamesExistingNamesAsStored) {
  // From the first name that cannot be found, names stay as written: Nowhere and the SUB after it,
  // and Sub below readme.txt, a file. A trailing separator leaves no trailing slash, and "x:mp3"
  // resolves from the working directory, X's root.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"X:\\", root_},
      {"X:\\MP3\\", root_ + "/MP3"},
      {"x:/mp3/sub/SONG.MP3", root_ + "/MP3/Sub/song.mp3"},
      {"X:\\CASE\\mUSIC\\", root_ + "/Case/MUSIC"},
      {"X:\\case\\Music\\", root_ + "/Case/Music"},
      {"X:\\mp3\\Nowhere\\SUB\\", root_ + "/MP3/Nowhere/SUB"},
      {"X:\\README.TXT\\Sub\\", root_ + "/readme.txt/Sub"},
      {"x:mp3", root_ + "/MP3"},
      {"C:\\", "/"},
      {"Q:\\MP3\\", "error No such file or directory"},
      {"X:\\" + std::string(256, 'n'), "error File name too long"},
  };
  for (const auto& [dos_path, expected] : cases) {
    result<std::string> host = fs_->host_path(dos_path);
    // A failure is rendered with strerror, so the unmapped drive reads as ENOENT's text.
    EXPECT_EQ(host ? *host : std::string("error ") + std::strerror(host.error().code()), expected)
        << dos_path;
  }
}

INSTANTIATE_TEST_SUITE_P(BothImplementations, FileSystemContract,
                         ::testing::Values(implementation::posix, implementation::memory),
                         [](const ::testing::TestParamInfo<implementation>& info) {
                           // Names the instances Posix and Memory, so a failure says which side
                           // broke.
                           return info.param == implementation::posix ? "Posix" : "Memory";
                         });

// What only a real disk can show.
class PosixFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty()) << "mkdtemp failed";
    root_ = dir_.path();
    // A POSIX file system alone on the same drive map; each test builds its own files below root_.
    fs_ = make_posix_file_system(map_with_x(root_));
  }
  std::string at(const char* name) const { return root_ + "/" + name; }
  void make_file(const char* name, const char* content = "") {
    std::ofstream(at(name), std::ios::binary) << content;
  }

  temp_dir dir_;
  std::string root_;
  std::unique_ptr<file_system> fs_;
};

TEST_F(PosixFileSystem, LinksAreFollowedAndDanglingOnesSkipped) {
  make_file("target.mp3", "12345");
  ASSERT_EQ(mkdir(at("dir").c_str(), 0755), 0);
  make_file("dir/inner.mp3");
  ASSERT_EQ(symlink("target.mp3", at("file-link").c_str()), 0);
  ASSERT_EQ(symlink("dir", at("dir-link").c_str()), 0);
  ASSERT_EQ(symlink("missing", at("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", at("loop").c_str()), 0);
  // A link to itself can never be resolved, so, like the dangling one, it is left out. file-link
  // shows its target's size of 5, and dir-link shows the directory bit.
  EXPECT_EQ(list(*fs_, "X:\\*.*", 0x31),
            "dir 10 0\ndir-link 10 0\nfile-link 20 5\ntarget.mp3 20 5\n");

  int error = 0;
  std::unique_ptr<dir_search> top = fs_->find_first("X:\\*.*", 0x31, error);
  ASSERT_TRUE(top);
  std::unique_ptr<dir_search> via_link =
      top->find_first_below(dir_entry{"dir-link", attr_directory, 0}, 0x31, error);
  std::unique_ptr<dir_search> direct = fs_->find_first("X:\\dir\\*.*", 0x31, error);
  ASSERT_TRUE(via_link && direct);
  // Sharing an identity means the search through dir-link reached dir itself.
  EXPECT_EQ(via_link->directory_id(), direct->directory_id());
  EXPECT_EQ(list(*fs_, "X:\\dir-link\\*.*", 0x31), ". 10 0\n.. 10 0\ninner.mp3 20 0\n");
}

// ".." below a directory entered from its entry is that directory; below a
// link it is the parent of the link's target, wherever that is.
TEST_F(PosixFileSystem, DotDotIsTheDirectoryAboveWhereverTheSearchCameFrom) {
  ASSERT_EQ(mkdir(at("ro").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("ro/in").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("elsewhere/target").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../elsewhere/target", at("ro/link").c_str()), 0);
  // ro is made read-only after it is filled, so "." inside it shows 0x11.
  ASSERT_EQ(chmod(at("ro").c_str(), 0555), 0);
  EXPECT_EQ(list(*fs_, "X:\\ro\\*.*", 0x31), ". 11 0\n.. 10 0\nin 10 0\nlink 10 0\n");

  int error = 0;
  std::unique_ptr<dir_search> ro = fs_->find_first("X:\\ro\\*.*", 0x31, error);
  ASSERT_TRUE(ro);
  dir_entry entry;
  while (ro->find_next(entry)) {
  }
  // Entered once the parent search is over, not right after each entry.
  for (const auto& [name, expected] : {std::pair{"in", 0x11}, {"link", 0x10}}) {
    std::unique_ptr<dir_search> below =
        ro->find_first_below(dir_entry{name, attr_directory, 0}, 0x31, error);
    ASSERT_TRUE(below) << name;
    int dot_dot = -1;
    dir_entry inner;
    while (below->find_next(inner)) {
      if (inner.name == "..") dot_dot = inner.attrib;
    }
    // The ".." of in is ro itself, 0x11; the ".." of link is elsewhere, the parent of the link's
    // target, 0x10.
    EXPECT_EQ(dot_dot, expected) << name;
  }
  // Path searches agree: ro\in sees ro above it, and ro\link sees elsewhere.
  EXPECT_EQ(list(*fs_, "X:\\ro\\in\\*.*", 0x31), ". 10 0\n.. 11 0\n");
  EXPECT_EQ(list(*fs_, "X:\\ro\\link\\*.*", 0x31), ". 10 0\n.. 10 0\n");
}

TEST_F(PosixFileSystem, FifoIsASystemEntryAndIsNeverWaitedFor) {
  ASSERT_EQ(mkfifo(at("pipe.mp3").c_str(), 0644), 0);
  make_file("song.mp3");
  EXPECT_EQ(list(*fs_, "X:\\*.*", 0x31), "song.mp3 20 0\n");
  // A FIFO carries the system bit 0x04, so mask 0x31 hides it and 0x35 shows it, with size 0.
  EXPECT_EQ(list(*fs_, "X:\\*.*", 0x35), "pipe.mp3 04 0\nsong.mp3 20 0\n");
  // Nobody writes to the FIFO: reading it must not wait for that.
  EXPECT_EQ(read_all(*fs_, "X:\\pipe.mp3"), "error Not a regular file");
  // C: maps to the host root, so this is the null device, a character device and not a regular
  // file.
  EXPECT_EQ(read_all(*fs_, "C:\\dev\\null"), "error Not a regular file");
}

// How many names a search read to its end passed over as unreportable.
uint64_t unreportable(file_system& fs, std::string_view search_text, uint8_t mask) {
  int error = 0;
  std::unique_ptr<dir_search> search = fs.find_first(search_text, mask, error);
  // Returns all ones when the search cannot start, a count no case here expects.
  if (!search) return ~uint64_t{0};
  dir_entry entry;
  while (search->find_next(entry)) {
  }
  return search->unreportable_names();
}

TEST_F(PosixFileSystem, NamesADosDirectoryCannotHoldAreNotReportedButCounted) {
  make_file("two\nlines.mp3");
  // On POSIX a backslash is an ordinary name byte, so this file exists under that name.
  make_file("back\\slash.mp3");
  make_file("tab\t.mp3");
  make_file("plain.mp3");
  make_file(".hidden\t.mp3");
  EXPECT_EQ(list(*fs_, "X:\\*.*", 0x37), "plain.mp3 20 0\n");
  // Only names the pattern and mask would have returned count.
  EXPECT_EQ(unreportable(*fs_, "X:\\*.*", 0x31), 3u);
  // Of the four unreportable names, ".hidden\t.mp3" counts only when the mask admits hidden
  // entries, so 0x31 gives 3 and 0x33 gives 4. "t*.*" takes the newline and tab names, giving 2.
  EXPECT_EQ(unreportable(*fs_, "X:\\*.*", 0x33), 4u);
  EXPECT_EQ(unreportable(*fs_, "X:\\t*.*", 0x31), 2u);
  EXPECT_EQ(unreportable(*fs_, "X:\\p*.*", 0x31), 0u);
}

TEST_F(PosixFileSystem, SparseFileOver4GiBReportsItsSize) {
  // 2^32 + 12345 = 4294979641 does not fit in 32 bits; the listing must show it whole.
  const uint64_t size = (uint64_t{1} << 32) + 12345;
  int fd = open(at("big.mp3").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate extends the file without writing data, so the disk need not hold the full size.
  const int truncated = ftruncate(fd, static_cast<off_t>(size));
  // errno is saved before close, which may change it.
  const int truncate_error = errno;
  close(fd);
  if (truncated != 0) GTEST_SKIP() << "cannot make a sparse file: " << strerror(truncate_error);
  EXPECT_EQ(list(*fs_, "X:\\*.*", 0x31), "big.mp3 20 " + std::to_string(size) + "\n");
}

// Names are read when a search starts and looked at as it goes: a file gone
// in between is passed over, a folder gone in between is still returned, and
// cannot be opened, so that a walk says it moved.
TEST_F(PosixFileSystem, AFolderGoneBeforeItsLookIsReturnedAndCannotBeOpened) {
  ASSERT_EQ(mkdir(at("music").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("music/a").c_str(), 0755), 0);
  std::ofstream(at("music/b.mp3")) << "x";
  int error = 0;
  std::unique_ptr<dir_search> music = fs_->find_first("X:\\music\\*.*", 0x31, error);
  ASSERT_TRUE(music);
  // Both changes happen after find_first and before any find_next.
  ASSERT_EQ(rename(at("music/a").c_str(), at("moved").c_str()), 0);
  ASSERT_EQ(unlink(at("music/b.mp3").c_str()), 0);
  std::string names;
  dir_entry entry;
  while (music->find_next(entry)) {
    names += entry.name + " " + std::to_string(entry.attrib) + "\n";
    if (entry.name == "a") {
      EXPECT_FALSE(music->find_first_below(entry, 0x31, error));
      EXPECT_EQ(error, ENOENT);
    }
  }
  // Attributes print in decimal here: 16 is the directory bit alone. The unlinked b.mp3 was passed
  // over.
  EXPECT_EQ(names, ". 16\n.. 16\na 16\n");
  // The vanished entries do not make the listing fail, so error() stays 0.
  EXPECT_EQ(music->error(), 0);
}

TEST_F(PosixFileSystem, UnreadableDirectoryIsPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  ASSERT_EQ(mkdir(at("closed").c_str(), 0000), 0);
  ASSERT_EQ(mkdir(at("listable").c_str(), 0644), 0);  // readable, not searchable
  ASSERT_EQ(mkdir(at("passage").c_str(), 0755), 0);   // searchable, not readable
  ASSERT_EQ(mkdir(at("passage/Open").c_str(), 0755), 0);
  ASSERT_EQ(chmod(at("passage").c_str(), 0311), 0);
  // A path spelt exactly passes through passage, since that needs search permission only.
  EXPECT_EQ(list(*fs_, "X:\\passage\\Open\\*.*", 0x31), ". 10 0\n.. 10 0\n");
  // Without reading the directory no other spelling can be found.
  EXPECT_EQ(list(*fs_, "X:\\passage\\OPEN\\*.*", 0x31), "error No such file or directory");
  EXPECT_EQ(list(*fs_, "X:\\closed\\*.*", 0x31), "error Permission denied");
  EXPECT_EQ(list(*fs_, "X:\\listable\\*.*", 0x31), "error Permission denied");
  int error = 0;
  std::unique_ptr<dir_search> top = fs_->find_first("X:\\*.*", 0x31, error);
  ASSERT_TRUE(top);
  // find_first_below reports the same EACCES as a search by path.
  EXPECT_FALSE(top->find_first_below(dir_entry{"closed", attr_directory, 0}, 0x31, error));
  EXPECT_EQ(error, EACCES);
}

// What the in-memory file system holds beyond a disk's reach.
TEST(MemoryFileSystem, DeviceIsNeverRead) {
  memory_file_system fs;
  // A size-0 entry with the system bit alone, standing for a device.
  fs.add_entry("C:\\", "pipe", 0, attr_system);
  EXPECT_EQ(read_all(fs, "C:\\pipe"), "error Not a regular file");
}

TEST(MemoryFileSystem, HoldsAnyAttributeSizeAndName) {
  memory_file_system memory;
  // 5 << 30 is 5368709120 bytes, beyond 32 bits.
  memory.add_file("C:\\MP3\\huge.mp3", uint64_t{5} << 30);
  // 0x27 is read-only, hidden, system and archive, so it shows with mask 0x37 but not with 0x31.
  memory.add_file("C:\\MP3\\odd.mp3", 7, 0x27);
  memory.add_entry("C:\\MP3", "two\nlines.mp3", 1, attr_archive);
  memory.add_entry("C:\\MP3", "back\\slash.mp3", 1, attr_archive);
  // A folder may carry the archive bit too, so it lists as 30.
  memory.add_dir("C:\\MP3\\live.mp3", attr_directory | attr_archive);
  EXPECT_EQ(list(memory, "C:\\MP3\\*.*", 0x31),
            ". 10 0\n.. 10 0\nhuge.mp3 20 5368709120\nlive.mp3 30 0\n");
  EXPECT_EQ(list(memory, "C:\\MP3\\*.*", 0x37),
            ". 10 0\n.. 10 0\nhuge.mp3 20 5368709120\nlive.mp3 30 0\nodd.mp3 27 7\n");
  EXPECT_EQ(list(memory, "C:\\*.*", 0x31), "MP3 10 0\n");
  // The names with a newline or a backslash are counted though never listed; only "two\nlines.mp3"
  // fits "t*.*".
  EXPECT_EQ(unreportable(memory, "C:\\MP3\\*.*", 0x31), 2u);
  EXPECT_EQ(unreportable(memory, "C:\\MP3\\t*.*", 0x31), 1u);
}

TEST(MemoryFileSystem, FailuresAndLinksOnRequest) {
  memory_file_system memory;
  memory.add_file("C:\\A\\Locked\\x.mp3", 1);
  // Searches of Locked fail with EACCES, whether by path or from its parent.
  memory.fail_with("C:\\A\\Locked", EACCES);
  // Loop leads back to A, so a search below it shares A's identity.
  memory.add_link("C:\\A\\Loop", "C:\\A");
  EXPECT_EQ(list(memory, "C:\\A\\Locked\\*.*", 0x31), "error Permission denied");
  EXPECT_EQ(list(memory, "C:\\A\\*.*", 0x31), ". 10 0\n.. 10 0\nLocked 10 0\nLoop 10 0\n");

  int error = 0;
  std::unique_ptr<dir_search> a = memory.find_first("C:\\A\\*.*", 0x31, error);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->find_first_below(dir_entry{"Locked", attr_directory, 0}, 0x31, error));
  EXPECT_EQ(error, EACCES);
  std::unique_ptr<dir_search> loop =
      a->find_first_below(dir_entry{"Loop", attr_directory, 0}, 0x31, error);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->directory_id(), a->directory_id());
  // The expected list holds only the three find_first texts, in call order, so find_first_below
  // calls add nothing to searches().
  const std::vector<std::string> searched = {"C:\\A\\Locked\\*.*", "C:\\A\\*.*", "C:\\A\\*.*"};
  EXPECT_EQ(memory.searches(), searched);
}

}  // namespace
}  // namespace catlog
