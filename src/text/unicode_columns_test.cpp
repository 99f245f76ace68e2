#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/unicode.h"

namespace catlog {
namespace {

TEST(ToUtf8, EncodesCodePointsOfEveryLength) {
  struct encode_case {
    std::u32string code_points;
    std::string utf8;
  };
  const std::vector<encode_case> cases = {
      {U"", ""},
      {U"a\u007F", "a\x7F"},
      {U"\u0080\u00E9\u07FF", "\xC2\x80\xC3\xA9\xDF\xBF"},
      {U"\u0800\u6771\uFFFD", "\xE0\xA0\x80\xE6\x9D\xB1\xEF\xBF\xBD"},
      {U"\U00010000\U0001F600\U0010FFFF", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
  };
  for (const encode_case& c : cases) EXPECT_EQ(to_utf8(c.code_points), c.utf8);
}

TEST(ToUtf8, GivesBackTheTextOfANormalForm) {
  struct form_case {
    std::string text;
    std::string composed;
    std::string decomposed;
  };
  const std::vector<form_case> cases = {
      {"abc", "abc", "abc"},
      {"été", "été", "e\u0301te\u0301"},
      {"e\u0301te\u0301", "été", "e\u0301te\u0301"},
      {"\u212B", "\u00C5", "A\u030A"},       // the Angstrom sign is a letter A with a ring
      {"\uAC00", "\uAC00", "\u1100\u1161"},  // a Hangul syllable and its letters
      {"\U0001F600", "\U0001F600", "\U0001F600"},
  };
  for (const form_case& c : cases) {
    EXPECT_EQ(to_utf8(to_nfc(c.text)), c.composed) << c.text;
    EXPECT_EQ(to_utf8(to_nfd(c.text)), c.decomposed) << c.text;
  }
}

// The whole-text count takes a short way for ASCII text; it must count what
// the character count does, whichever byte of a text is the first that is
// not ASCII.
TEST(TextColumnsShortWay, CountsEveryAsciiByteAsOneWhereverTheOtherBytesBegin) {
  std::string ascii;
  for (int c = 0; c < 128; ++c) ascii += static_cast<char>(c);
  EXPECT_EQ(text_columns(ascii), 128u);
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17}) {
    const std::string start = ascii.substr(0, length);
    EXPECT_EQ(text_columns(start + "東"), length + 2) << length;
    EXPECT_EQ(text_columns(start + "e\u0301"), length + 1) << length;
    EXPECT_EQ(text_columns(start + "\xC4"), length + 1) << length;
  }
}

// An ASCII start is cut by its bytes; what follows it decides whether the
// cut may stay there.
TEST(FitColumnsShortWay, CutsAnAsciiStartWhereTheCharactersAfterItAllow) {
  struct fit_case {
    std::string text;
    size_t columns;
    size_t bytes;
    size_t used;
  };
  const std::vector<fit_case> cases = {
      {"", 8, 0, 0},
      {"abc", 8, 3, 3},
      {"abcdefgh", 8, 8, 8},
      {"abcdefghi", 8, 8, 8},
      {"abcdefgh\u0301i", 8, 10, 8},  // the mark stays with its letter
      {"abcdefg東", 8, 7, 7},         // the wide character would reach column 9
      {"abcdefgh東", 9, 8, 8},
      {"abcdefghijklmnopq\xC4", 16, 16, 16},
      {"abcdefghijklmnop\xC4", 16, 16, 16},
      {"abcdefghijklmno\xC4", 16, 16, 16},
      {"abc", SIZE_MAX, 3, 3},
      {"a東", SIZE_MAX, 4, 3},
  };
  for (const fit_case& c : cases) {
    size_t used = 99;
    EXPECT_EQ(fit_columns(c.text, c.columns, used), c.bytes) << c.text << " in " << c.columns;
    EXPECT_EQ(used, c.used) << c.text << " in " << c.columns;
  }
}

}  // namespace
}  // namespace catlog
