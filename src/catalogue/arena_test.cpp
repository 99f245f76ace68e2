#include "catalogue/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/records.h"

namespace catlog {
namespace {

TEST(Arena, AlignsRecordsThatFollowPackedTexts) {
  arena a;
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
  arena a(size_t{1} << 16);
  EXPECT_EQ(a.make<song>(), nullptr);
  EXPECT_EQ(a.copy("abc"), nullptr);
}

}  // namespace
}  // namespace catlog
