/*
 * Tests the arena's alignment, its limit, and adoption.
 */
#include "catalogue/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/records.h"

namespace catlog {
namespace {

TEST(Arena, AlignsRecordsThatFollowPackedTexts) {
  arena a;
  // Lengths around 16 leave next_ at many offsets, so make must pad before each record.
  for (size_t length : {0, 1, 2, 7, 15, 16, 17}) {
    char* text = a.copy(std::string(length, 'x'));
    ASSERT_NE(text, nullptr);
    song* s = a.make<song>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % alignof(std::max_align_t), 0u) << length;
    EXPECT_EQ(std::strlen(text), length);  // the record did not overlap the text
  }
}

TEST(Arena, ReturnsNullWhenTheLimitIsReached) {
  // 64 KiB is less than one block, so even the first request fails.
  arena a(size_t{1} << 16);
  EXPECT_EQ(a.make<song>(), nullptr);
  EXPECT_EQ(a.copy("abc"), nullptr);
}

TEST(Arena, KeepsWhatAnAdoptedArenaHandedOut) {
  for (bool target_has_blocks : {false, true}) {
    arena target;
    if (target_has_blocks) {
      ASSERT_NE(target.copy("mine"), nullptr);
    }
    std::vector<char*> texts;
    {
      arena other;
      // Enough for several blocks, so a chain of them moves over.
      for (int i = 0; i < 3000; ++i) texts.push_back(other.copy(std::string(1000, 'a' + i % 26)));
      target.adopt(other);
      // The emptied arena starts new blocks of its own, which it frees itself.
      EXPECT_NE(other.copy("serves again, on blocks of its own"), nullptr);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_NE(texts[i], nullptr);
      EXPECT_EQ(std::string(texts[i]), std::string(1000, 'a' + i % 26));
    }
    EXPECT_NE(target.copy("still serves"), nullptr);
  }
}

TEST(Arena, CountsAdoptedMemoryAgainstTheLimit) {
  arena target(size_t{3} << 20);
  arena other;
  // After adopt, these 5 MiB count against target's 3 MiB limit, so available() is 0.
  ASSERT_NE(other.allocate(size_t{5} << 20), nullptr);
  target.adopt(other);
  EXPECT_EQ(target.available(), 0u);
  EXPECT_EQ(target.make<song>(), nullptr);
}

}  // namespace
}  // namespace catlog
