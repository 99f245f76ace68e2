// The scanner on several threads, on real directory trees: it must find
// exactly what the walk on one thread finds, in the same order, with the same
// reports.
// Not built on Windows: builds its trees with POSIX modes and sparse files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/scanner.h"
#include "platform/posix/posix_file_system.h"
#include "testing/temp_dir.h"

namespace catlog {
namespace {

namespace fs = std::filesystem;

struct found_song {
  std::string title;
  uint64_t size;

  bool operator==(const found_song&) const = default;
};

std::ostream& operator<<(std::ostream& os, const found_song& s) {
  return os << s.title << " " << s.size;
}

struct scan_result {
  scan_outcome outcome;
  std::vector<found_song> chain;
  int32_t namelength;
  uint64_t folders;
  std::string err;
};

// Counts, for every directory, how many searches of it read its names: a
// walk that merely opens a directory to find it entered already reads none.
class counting_file_system final : public file_system {
 public:
  explicit counting_file_system(file_system& inner) : inner_(inner) {}

  result<std::unique_ptr<dir_search>> find_first(std::string_view text, uint8_t mask) override {
    return wrap(inner_.find_first(text, mask));
  }
  result<std::unique_ptr<byte_source>> open_read(std::string_view path) override {
    return inner_.open_read(path);
  }
  result<std::unique_ptr<output_file>> create(std::string_view path) override {
    return inner_.create(path);
  }
  status remove(std::string_view path) override { return inner_.remove(path); }
  unsigned search_threads() const override { return inner_.search_threads(); }
  result<std::string> host_path(std::string_view path) override { return inner_.host_path(path); }
  const host_advice& advice() const override { return inner_.advice(); }

  unsigned reads_of(std::pair<uint64_t, uint64_t> id) {
    std::lock_guard<std::mutex> hold(lock_);
    return reads_[id];
  }

  // Holds back the opening of every entry called `name` until the directory
  // `id` is being read (or a few seconds have passed).
  void open_after(std::string name, std::pair<uint64_t, uint64_t> id) {
    held_name_ = std::move(name);
    wait_for_ = id;
  }

 private:
  class search final : public dir_search {
   public:
    search(counting_file_system& owner, std::unique_ptr<dir_search> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    bool find_next(dir_entry& entry) override {
      if (!read_) {
        read_ = true;
        std::lock_guard<std::mutex> hold(owner_.lock_);
        ++owner_.reads_[inner_->directory_id()];
        owner_.read_.notify_all();
      }
      return inner_->find_next(entry);
    }
    int error() const override { return inner_->error(); }
    result<std::unique_ptr<dir_search>> find_first_below(const dir_entry& subdir,
                                                         uint8_t mask) override {
      if (subdir.name == owner_.held_name_) {
        std::unique_lock<std::mutex> hold(owner_.lock_);
        owner_.read_.wait_for(hold, std::chrono::seconds(5),
                              [this] { return owner_.reads_[owner_.wait_for_] > 0; });
      }
      return owner_.wrap(inner_->find_first_below(subdir, mask));
    }
    std::pair<uint64_t, uint64_t> directory_id() const override { return inner_->directory_id(); }
    uint64_t unreportable_names() const override { return inner_->unreportable_names(); }

   private:
    counting_file_system& owner_;
    std::unique_ptr<dir_search> inner_;
    bool read_ = false;
  };

  result<std::unique_ptr<dir_search>> wrap(result<std::unique_ptr<dir_search>> inner) {
    if (!inner) return inner;
    return std::make_unique<search>(*this, std::move(*inner));
  }

  file_system& inner_;
  std::mutex lock_;
  std::condition_variable read_;
  std::map<std::pair<uint64_t, uint64_t>, unsigned> reads_;
  std::string held_name_;
  std::pair<uint64_t, uint64_t> wait_for_;
};

class ScannerThreads : public ::testing::Test {
 protected:
  static void make_file(const fs::path& path, size_t size = 0) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }

  // A tree of many directories where the same titles turn up in different
  // places with different sizes, so any change of order shows.
  void make_wide_tree() {
    size_t size = 1;
    for (int top = 0; top < 9; ++top) {
      fs::path t = drive_ / ("top" + std::to_string(top));
      fs::create_directory(t);
      // Songs between the subdirectories, in name order: "a.mp3" before
      // "m0", "n.mp3" between, "z.mp3" after.
      make_file(t / "a.mp3", size++);
      make_file(t / "n.mp3", size++);
      make_file(t / "Z.MP3", size++);
      for (int mid = 0; mid < 6; ++mid) {
        fs::path m = t / ("m" + std::to_string(mid));
        fs::create_directory(m);
        make_file(m / "same.mp3", size++);
        make_file(m / ("Mid" + std::to_string(mid) + ".mp3"), size++);
        make_file(m / "notes.txt", size++);
        for (int low = 0; low < 3; ++low) {
          fs::path l = m / ("l" + std::to_string(low));
          fs::create_directory(l);
          make_file(l / "same.mp3", size++);
          make_file(l / ("deep" + std::to_string(top * 100 + mid * 10 + low) + ".mp3"), size++);
        }
      }
    }
    // Songs in the top directory between the subdirectories.
    make_file(drive_ / "a first.mp3", size++);
    make_file(drive_ / "top4.mp3", size++);
    make_file(drive_ / "zz last.mp3", size++);
    // A directory whose name makes it a song too, found after its contents.
    fs::create_directories(drive_ / "top3" / "x.mp3" / "inner");
    make_file(drive_ / "top3" / "x.mp3" / "inner" / "same.mp3", size++);
    make_file(drive_ / "top3" / "x.mp3" / "in x.mp3", size++);
    // Names no DOS folder holds, said once per folder at its end: in a
    // subtree, in another, and in the top directory, whose line comes last.
    make_file(drive_ / "top2" / "m5" / "bell\x07.mp3", size++);
    make_file(drive_ / "top6" / "tab\t.mp3", size++);
    make_file(drive_ / "top6" / "line\nend.mp3", size++);
    make_file(drive_ / "line\nend.mp3", size++);
    // Link loops: back to the top of the drive, and back to a directory
    // above on the branch.
    fs::create_directory_symlink("../..", drive_ / "top1" / "m2" / "up");
    fs::create_directory_symlink("..", drive_ / "top5" / "m0" / "l1" / "again");
    // Links across subtrees: to a directory met before in walk order, and to
    // one met after, which the link then enters first. Either way the
    // directory's songs are found once.
    fs::create_directory_symlink("../../top2/m1", drive_ / "top6" / "m3" / "side");
    fs::create_directory_symlink("../top8/m5", drive_ / "top0" / "ahead");
    // Two branches too deep for the search text, in different subtrees, so
    // the order of their reports shows.
    for (const char* where : {"top2", "top7"}) {
      fs::path dir = drive_ / where / "m4";
      for (int level = 0; level < 11; ++level) {
        dir /= std::string(100, static_cast<char>('a' + level));
        fs::create_directory(dir);
        make_file(dir / ("level" + std::to_string(level) + ".mp3"), size++);
      }
    }
  }

  scan_result scan(std::string_view prefix, unsigned threads,
                   size_t memory_limit = static_cast<size_t>(-1), file_system* through = nullptr) {
    catalogue cat(memory_limit);
    EXPECT_TRUE(setup_catalogue(cat));
    captured_console con;
    scan_result r;
    r.outcome = get_dir(cat, *cat.firstperson, prefix, through ? *through : *files_, con, threads);
    for (const song* s = cat.firstperson->firstsong; s; s = s->next) {
      r.chain.push_back({s->title, s->size});
    }
    r.namelength = cat.namelength;
    r.folders = cat.folders;
    r.err = con.err_text;
    return r;
  }

  // Scans `prefix` on one thread and on several, expecting the same.
  scan_result expect_same_on_every_thread_count(std::string_view prefix) {
    scan_result one = scan(prefix, 1);
    for (unsigned threads : {2u, 4u}) {
      scan_result many = scan(prefix, threads);
      EXPECT_EQ(many.chain, one.chain) << prefix << " on " << threads << " threads";
      EXPECT_EQ(many.namelength, one.namelength) << threads;
      EXPECT_EQ(many.folders, one.folders) << threads;
      EXPECT_EQ(many.err, one.err) << threads;
      EXPECT_EQ(many.outcome, one.outcome) << threads;
    }
    return one;
  }

  testing::temp_drive disk_{false};
  const fs::path& base_ = disk_.base;
  const fs::path& drive_ = disk_.drive;
  std::unique_ptr<file_system>& files_ = disk_.files;
};

TEST_F(ScannerThreads, FindsWhatOneThreadFindsInTheSameOrder) {
  make_wide_tree();
  for (std::string_view prefix : {"D:\\", "D:", "D:\\top3\\", "D:\\top3\\m1\\l2\\"}) {
    scan_result one = expect_same_on_every_thread_count(prefix);
    EXPECT_FALSE(one.chain.empty()) << prefix;
  }
  // The whole tree, to be sure the comparison above compared something.
  scan_result all = expect_same_on_every_thread_count("D:\\");
  EXPECT_EQ(all.outcome, scan_outcome::incomplete);
  // Each deep branch reaches 1020 characters after nine levels, so nine of
  // its songs are found and the tenth level is reported.
  EXPECT_EQ(all.chain.size(), 9u * (3 + 6 * (2 + 3 * 2)) + 3 + 2 + 1 + 2 * 9);
  EXPECT_EQ(all.chain.front().title, "zz last.mp3");
  EXPECT_EQ(all.chain.back().title, "a first.mp3");
  std::string too_long_2 = "D:\\top2\\m4\\";
  for (int level = 0; level < 10; ++level) too_long_2 += std::string(100, 'a' + level) + "\\";
  EXPECT_EQ(all.err.find(too_long_2 + ": "), 0u) << all.err;
  EXPECT_NE(all.err.find("D:\\top7\\m4\\"), std::string::npos) << all.err;
  const std::string skipped = " skipped, holding a backslash or a control character\n";
  const size_t in_top2 = all.err.find("D:\\top2\\m5\\: 1 name" + skipped);
  const size_t in_top6 = all.err.find("D:\\top6\\: 2 names" + skipped);
  EXPECT_LT(in_top2, in_top6) << all.err;
  EXPECT_NE(in_top6, std::string::npos) << all.err;
  EXPECT_TRUE(all.err.ends_with("D:\\: 1 name" + skipped)) << all.err;
}

// A folder that many links lead to (one album in many playlists) is read
// once, not once per link, and is listed where the walk on one thread meets
// it first. A branch that meets it first in time but later in walk order may
// read it too before an earlier one takes it over: once per thread at most.
TEST_F(ScannerThreads, ReadsAFolderThatManyLinksLeadToAtMostOncePerThread) {
  fs::create_directories(drive_ / "albums" / "shared" / "disc 2");
  for (int i = 0; i < 30; ++i)
    make_file(drive_ / "albums" / "shared" / ("t" + std::to_string(i) + ".mp3"), i);
  make_file(drive_ / "albums" / "shared" / "disc 2" / "bonus.mp3", 99);
  fs::create_directory(drive_ / "lists");
  const int links = 120;
  for (int i = 0; i < links; ++i) {
    const fs::path list = drive_ / "lists" / ("p" + std::to_string(1000 + i));
    fs::create_directory(list);
    make_file(list / ("own" + std::to_string(i) + ".mp3"), 1000 + i);
    fs::create_directory_symlink("../../albums/shared", list / "album");
  }
  scan_result one = expect_same_on_every_thread_count("D:\\");
  EXPECT_EQ(one.chain.size(), size_t{links + 31});
  EXPECT_EQ(one.folders, size_t{2 + links + 3});
  struct stat shared;
  ASSERT_EQ(::stat((drive_ / "albums" / "shared").c_str(), &shared), 0);
  const std::pair<uint64_t, uint64_t> id{shared.st_dev, shared.st_ino};
  for (unsigned threads : {1u, 2u, 4u}) {
    counting_file_system counted(*files_);
    scan("D:\\", threads, static_cast<size_t>(-1), &counted);
    EXPECT_GE(counted.reads_of(id), 1u) << threads;
    EXPECT_LE(counted.reads_of(id), threads) << threads;
  }
}

// The first branch in walk order to meet a folder through a link meets it
// last in time: the branch that read it first gives it up, and what it found
// there is cut out of its findings, songs, reports and name width alike.
TEST_F(ScannerThreads, AnEarlierBranchTakesAFolderOverFromALaterOne) {
  fs::create_directories(drive_ / "a0");
  make_file(drive_ / "a0" / "before.mp3", 1);
  fs::create_directory_symlink("../s", drive_ / "a0" / "x");
  make_file(drive_ / "a0" / "z after.mp3", 2);
  // Enough folders that the walk is cut into pieces below the top.
  for (int i = 1; i <= 40; ++i) {
    fs::create_directory(drive_ / ("a" + std::to_string(i)));
    make_file(drive_ / ("a" + std::to_string(i)) / ("pad" + std::to_string(i) + ".mp3"), 10 + i);
  }
  fs::create_directories(drive_ / "s" / "inner");
  for (int i = 0; i < 50; ++i)
    make_file(drive_ / "s" / ("song" + std::to_string(i) + ".mp3"), 100 + i);
  make_file(drive_ / "s" / "inner" / "a rather long title of a song.mp3", 7);
  make_file(drive_ / "s" / "inner" / "bell\x07.mp3");
  scan_result one = scan("D:\\", 1);
  ASSERT_NE(one.err.find("D:\\a0\\x\\inner\\: 1 name skipped"), std::string::npos) << one.err;
  struct stat shared;
  ASSERT_EQ(::stat((drive_ / "s").c_str(), &shared), 0);
  for (unsigned threads : {2u, 4u}) {
    counting_file_system held(*files_);
    held.open_after("x", {shared.st_dev, shared.st_ino});
    scan_result many = scan("D:\\", threads, static_cast<size_t>(-1), &held);
    EXPECT_EQ(held.reads_of({shared.st_dev, shared.st_ino}), 2u) << threads;
    EXPECT_EQ(many.chain, one.chain) << threads;
    EXPECT_EQ(many.err, one.err) << threads;
    EXPECT_EQ(many.namelength, one.namelength) << threads;
    EXPECT_EQ(many.folders, one.folders) << threads;
    EXPECT_EQ(many.outcome, one.outcome) << threads;
  }
}

TEST_F(ScannerThreads, LeavesAPrefixWithoutSeparatorToOneWalk) {
  make_wide_tree();
  // "D:\top" searches "D:\top*.*": every top directory, and "top4.mp3".
  scan_result one = expect_same_on_every_thread_count("D:\\top");
  EXPECT_EQ(one.chain.front().title, "top4.mp3");
  expect_same_on_every_thread_count("D:\\top3");
}

TEST_F(ScannerThreads, ReportsUnreadableDirectoriesInWalkOrder) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not keep root out of a directory";
  make_wide_tree();
  fs::permissions(drive_ / "top1" / "m3", fs::perms::none);
  fs::permissions(drive_ / "top6" / "m1" / "l0", fs::perms::none);
  fs::permissions(drive_ / "top8", fs::perms::owner_read);  // listed, not searched
  scan_result one = expect_same_on_every_thread_count("D:\\");
  EXPECT_EQ(one.err.find(std::string("D:\\top1\\m3\\: ") + std::strerror(EACCES)), 0u) << one.err;
}

TEST_F(ScannerThreads, StopsWithTheOutOfMemoryReportWhenAPieceRunsOut) {
  make_wide_tree();
  // Room for the catalogue's first block and a few songs more: every piece of
  // the walk that finds more runs out.
  const size_t one_block = (size_t{1} << 20) + 256;
  for (unsigned threads : {2u, 4u}) {
    scan_result r = scan("D:\\", threads, one_block);
    EXPECT_EQ(r.outcome, scan_outcome::failed) << threads;
    const std::string last = std::string("Out of memory!: ") + std::strerror(ENOMEM) + "\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << threads;
    EXPECT_EQ(r.err.find(last), r.err.size() - last.size()) << "reported once";
  }
}

TEST_F(ScannerThreads, MemoryFollowsTheSongsNotTheNumberOfFolders) {
  // Many folders with one song each: a piece of the walk per folder, but
  // the catalogue takes about what the same songs would take in one folder,
  // not a block per piece.
  const int folders = 400;
  for (int i = 0; i < folders; ++i) {
    fs::path dir = drive_ / ("d" + std::to_string(1000 + i));
    fs::create_directory(dir);
    make_file(dir / ("song" + std::to_string(i) + ".mp3"));
  }
  const size_t limit = size_t{1} << 40;
  for (unsigned threads : {1u, 4u}) {
    catalogue cat(limit);
    ASSERT_TRUE(setup_catalogue(cat));
    captured_console con;
    ASSERT_EQ(get_dir(cat, *cat.firstperson, "D:\\", *files_, con, threads),
              scan_outcome::complete);
    size_t songs = 0;
    for (const song* s = cat.firstperson->firstsong; s; s = s->next) ++songs;
    EXPECT_EQ(songs, size_t{folders}) << threads;
    // At most a block for the set-up and one per thread.
    EXPECT_LE(limit - cat.memory.available(), (threads + 1) * ((size_t{1} << 20) + 64)) << threads;
  }
}

}  // namespace
}  // namespace catlog
