#include "listing/song_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace catlog {
namespace {

// Songs enough for many blocks, with every kind of line: titles in other
// scripts (padded by columns), descriptions with and without a line end,
// empty ones, and none.
struct many_songs {
  explicit many_songs(size_t count) : titles(count), records(count) {
    const char* const descriptions[] = {"Live\n", "cut piece", "", nullptr};
    for (size_t i = 0; i < count; ++i) {
      titles[i] = (i % 7 == 0 ? "bj\xc3\xb6rk " : "song ") + std::to_string(i) + ".mp3";
      records[i].title = titles[i].c_str();
      records[i].size = i * 1'000'003;
      if (const char* d = descriptions[i % 4]) records[i].description = d;
      songs.push_back(&records[i]);
    }
  }
  std::vector<std::string> titles;
  std::vector<song> records;
  std::vector<song*> songs;
};

// On any number of threads the blocks come in order, each made of whole
// lines, and together they are the lines appended one by one.
TEST(SongLines, BlocksOnAnyThreadsAreTheLinesInOrder) {
  for (const size_t count : {size_t{0}, size_t{1}, songs_per_block, 40 * songs_per_block + 17}) {
    const many_songs all(count);
    std::string expected;
    uint64_t expected_total = 0;
    for (const song* s : all.songs) {
      append_song_line(expected, *s, 12);
      expected_total += s->size;
    }
    for (const unsigned threads : {1u, 2u, 3u, 4u}) {
      std::string text;
      size_t blocks = 0;
      const uint64_t total = format_song_lines(all.songs, 12, threads, [&](std::string_view block) {
        EXPECT_TRUE(block.empty() || block.back() == '\n');
        text += block;
        ++blocks;
      });
      // Where they part, rather than a diff of megabytes.
      const auto [at, _] =
          std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
      EXPECT_TRUE(text == expected)
          << count << " songs on " << threads << " threads: " << text.size() << " bytes against "
          << expected.size() << ", first different at " << (at - text.begin());
      EXPECT_EQ(total, expected_total);
      EXPECT_EQ(blocks, (count + songs_per_block - 1) / songs_per_block);
    }
  }
}

TEST(SongLines, PadsByColumnsAndEndsEveryLine) {
  const many_songs some(8);
  std::string text;
  for (const song* s : some.songs) append_song_line(text, *s, 12);
  EXPECT_EQ(text,
            "bj\xc3\xb6rk 0.mp3           0 bytes #SongHarbor Live\n"
            "song 1.mp3      1000003 bytes #SongHarbor cut piece\n"
            "song 2.mp3      2000006 bytes #SongHarbor \n"
            "song 3.mp3      3000009 bytes #SongHarbor\n"
            "song 4.mp3      4000012 bytes #SongHarbor Live\n"
            "song 5.mp3      5000015 bytes #SongHarbor cut piece\n"
            "song 6.mp3      6000018 bytes #SongHarbor \n"
            "bj\xc3\xb6rk 7.mp3     7000021 bytes #SongHarbor\n");
}

}  // namespace
}  // namespace catlog
