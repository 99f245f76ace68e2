/*
 * Tests the ASCII case helpers against a hand-written alphabet over all 256 byte values, then
 * checks case-blind comparison and search on table-driven cases, including punctuation pairs that
 * differ from each other by 32 and bytes of 128 and more.
 */
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace catlog {
namespace {

TEST(Ascii, OnlyTheAsciiLettersChangeCase) {
  const std::string upper_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string lower_letters = "abcdefghijklmnopqrstuvwxyz";
  // Each byte value is checked four ways, so the functions, the tables and the two alphabet
  // strings must all agree; a byte found in neither string must map to itself.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const size_t up = upper_letters.find(c), low = lower_letters.find(c);
    const char want_lower = up != std::string::npos ? lower_letters[up] : c;
    const char want_upper = low != std::string::npos ? upper_letters[low] : c;
    ASSERT_EQ(ascii_lower(c), want_lower) << b;
    ASSERT_EQ(ascii_upper(c), want_upper) << b;
    ASSERT_EQ(ascii_lower_table[b], static_cast<unsigned char>(want_lower)) << b;
    ASSERT_EQ(ascii_upper_table[b], static_cast<unsigned char>(want_upper)) << b;
    ASSERT_EQ(is_ascii_letter(c), up != std::string::npos || low != std::string::npos) << b;
  }
  // The 0xC9 byte, the brackets, the at sign, the backtick and the brace lie next to the letters
  // in value but must come out unchanged.
  char text[] = "Song \xC9 [A-Z]@.MP3`{";
  ascii_lower_in_place(text);
  EXPECT_STREQ(text, "song \xC9 [a-z]@.mp3`{");
}

TEST(Ascii, ComparesAndSearchesWithoutRegardToLetterCase) {
  struct equal_case {
    std::string a, b;
    bool equal;
  };
  const std::vector<equal_case> equals = {
      {"Song.MP3", "sONG.mp3", true},
      {"", "", true},
      {"a", "ab", false},
      {"@", "`", false},  // 0x40 and 0x60 differ by 32 too
      {"[", "{", false},
      {"\xC9", "\xE9", false},
  };
  for (const equal_case& c : equals) {
    EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    // Each pair is tried in both orders because the comparison must be symmetric.
    EXPECT_EQ(equal_ignoring_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }

  struct find_case {
    std::string text, needle;
    size_t at;
  };
  constexpr size_t none = std::string_view::npos;
  // The cases cover a needle longer than the text, a partial match before a full one, and two
  // matches where the first wins, as at 2 in xx.MP3.mp3.
  const std::vector<find_case> finds = {
      {"a.Mp3.bak", ".mP3", 1},
      {"x.mp3", ".MP3", 1},
      {"mp3song", ".mp3", none},
      {".mp", ".mp3", none},
      {"a.mp4", ".mp3", none},
      {"..mp3", ".mp3", 1},
      {"abc", "", 0},
      {"", "a", none},
      {"\xC9.mp3", "\xE9", none},
      {"xx.MP3.mp3", ".mp3", 2},
  };
  for (const find_case& c : finds) {
    EXPECT_EQ(find_ignoring_case(c.text, c.needle), c.at) << c.text << " / " << c.needle;
  }
}

}  // namespace
}  // namespace catlog
