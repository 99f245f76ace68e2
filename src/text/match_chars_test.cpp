#include "text/match_chars.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <string>

#include "text/unicode.h"

namespace catlog {
namespace {

bool assigned(char32_t c) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category != UTF8PROC_CATEGORY_CN && category != UTF8PROC_CATEGORY_CO &&
         category != UTF8PROC_CATEGORY_CS;
}

int combining_class(char32_t c) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class;
}

// The fast matcher puts a text in NFC piece by piece, each piece a code point
// and those that join it, and learns the character of a lone code point once.
// Both are sound only if the tables bear out joins_previous and a code point
// never falls apart into two characters; these check every code point.
TEST(MatchChars, EveryCodePointIsOneCharacterAndOnlyJoiningOnesComposeBackwards) {
  size_t checked = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (!assigned(c)) continue;
    ++checked;
    std::string utf8;
    append_utf8(utf8, c);
    ASSERT_EQ(split_match_chars(utf8, false).size(), 1u) << std::hex << "U+" << uint32_t(c);
    if (combining_class(c) != 0) {
      ASSERT_TRUE(joins_previous(c)) << std::hex << "U+" << uint32_t(c);
    }
    const std::u32string decomposed = to_nfd(utf8);
    // What follows the first code point of a decomposition is what may
    // compose with it: it must join.
    for (size_t i = 1; i < decomposed.size(); ++i) {
      ASSERT_TRUE(joins_previous(decomposed[i])) << std::hex << "U+" << uint32_t(c);
    }
    if (!joins_previous(c) && !decomposed.empty()) {
      ASSERT_EQ(combining_class(decomposed[0]), 0) << std::hex << "U+" << uint32_t(c);
    }
  }
  EXPECT_GT(checked, 100000u);
}

TEST(MatchChars, DescribesKeysBasesAndBareLetters) {
  struct describe_case {
    const char* text;
    std::u32string key;
    char32_t base;
    bool bare;
  };
  const describe_case cases[] = {
      {"E", U"e", match_char::no_base, true},
      {"\u00c9", U"\u00e9", U'e', false},                 // É: é, based on e
      {"E\u0301", U"\u00e9", U'e', false},                // the same decomposed
      {"\u00f8", U"\u00f8", match_char::no_base, true},   // ø has no decomposition
      {"\u1ebe", U"\u1ebf", U'e', false},                 // two marks
      {"q\u0301", U"q\u0301", U'q', false},               // no composed form
      {"\u212a", U"k", match_char::no_base, true},        // Kelvin sign is K in NFC
      {"\ud55c", U"\ud55c", match_char::no_base, false},  // Hangul: jamo are no marks
      {"\u0301", U"\u0301", match_char::no_base, true},   // a mark alone
      {"\xe9", std::u32string(1, match_char::invalid_byte_key + 0xe9), match_char::no_base, false},
  };
  for (const describe_case& c : cases) {
    const std::vector<match_char> chars = split_match_chars(c.text, false);
    ASSERT_EQ(chars.size(), 1u) << c.text;
    EXPECT_EQ(chars[0].key, c.key) << c.text;
    EXPECT_EQ(chars[0].base, c.base) << c.text;
    EXPECT_EQ(chars[0].bare, c.bare) << c.text;
  }
}

TEST(MatchChars, CutsTextsAndPatternsIntoCharacters) {
  const std::pair<const char*, size_t> texts[] = {
      {"", 0},
      {"abc", 3},
      {"Ro\u0301s", 3},
      {"\u0301\u0302a", 2},       // marks with nothing before make one character
      {"\xe9\u0301", 2},          // a mark after an invalid byte begins one
      {"\u1112\u1161\u11ab", 1},  // Hangul jamo compose
      {"x\u1161", 2},             // but not with anything else
      {"*?", 2},
  };
  for (const auto& [text, count] : texts) {
    EXPECT_EQ(split_match_chars(text, false).size(), count) << text;
  }
  const std::vector<match_char> pat = split_match_chars("*e\u0301?\u0301", true);
  ASSERT_EQ(pat.size(), 4u);
  EXPECT_EQ(pat[0].kind, match_kind::any_run);
  EXPECT_EQ(pat[1].key, U"\u00e9");
  EXPECT_EQ(pat[2].kind, match_kind::any_char);
  EXPECT_EQ(pat[3].key, U"\u0301");  // a wildcard takes no marks
}

}  // namespace
}  // namespace catlog
