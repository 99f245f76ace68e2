#include "text/match_witnesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/unicode.h"

namespace catlog {
namespace {

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string utf8_of(std::u32string_view code) { return to_utf8(code); }

// The witnesses are found among the mapped code points alone: every other
// code point, over the whole range, must fold and decompose to itself.
TEST(MappedCodePoints, AreAllThatFoldOrDecompose) {
  const std::vector<mapped_code_point>& mapped = mapped_code_points();
  size_t next = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (is_surrogate(c)) continue;
    const std::u32string nfd = to_nfd(utf8_of(std::u32string(1, c)));
    const code_point_nfd got = decompose_code_point(c);
    ASSERT_EQ(std::u32string(got.code, got.size), nfd) << std::hex << "U+" << uint32_t(c);
    const bool listed = next < mapped.size() && mapped[next].code == c;
    if (listed) {
      EXPECT_EQ(mapped[next].folded, simple_fold(c)) << std::hex << "U+" << uint32_t(c);
      ++next;
    }
    const bool maps = simple_fold(c) != c || nfd != std::u32string(1, c);
    ASSERT_EQ(listed, maps) << std::hex << "U+" << uint32_t(c);
  }
  EXPECT_EQ(next, mapped.size());
}

// For each pattern character, every text of one code point, of one code point
// and a mark, or of a base letter and a joining code point, that holds a
// character it matches, holds one of its witnesses. Over the whole range.
TEST(MatchWitnesses, NoCodePointThatCanMatchIsLeftOut) {
  std::vector<std::string> patterns;
  for (char c = 'a'; c <= 'z'; ++c) patterns.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) patterns.emplace_back(1, c);
  const char* const others[] = {
      "\u00e9",         // é
      "e\u0301",        // é, decomposed
      "\u00c9\u0323",   // É and a mark after it
      "o\u0308\u0331",  // ö, decomposed, and a mark after it
      "\u00f8",         // ø, which does not decompose
      "\u212a",         // the Kelvin sign, which NFC makes K
      "\u0130",         // İ, which folds to itself and decomposes to I
      "\u0439",         // й, и and a breve
      "\u03c2",         // final sigma, which folds to σ
      "\uac01",         // 각, a Hangul syllable with a final consonant
      "\u0301",         // a combining acute on its own
  };
  patterns.insert(patterns.end(), std::begin(others), std::end(others));

  struct checked_pattern {
    std::string text;
    match_char literal;
    std::vector<char32_t> witnesses;
    size_t matched = 0;
  };
  std::vector<checked_pattern> checks;
  for (const std::string& p : patterns) {
    const std::vector<match_char> chars = split_match_chars(p, true);
    ASSERT_EQ(chars.size(), 1u) << p;
    const auto witnesses = witness_code_points(chars[0]);
    ASSERT_TRUE(witnesses.has_value()) << p;
    ASSERT_TRUE(std::is_sorted(witnesses->begin(), witnesses->end())) << p;
    checks.push_back({p, chars[0], *witnesses});
  }
  // Letters that marks and Hangul jamo join in the texts below.
  const std::u32string bases = U"eEoOaI\u0438\u0418\uac00\u00e9\u00f6";

  auto check = [&](const std::u32string& text) {
    const std::vector<match_char> chars = split_match_chars(utf8_of(text), false);
    for (checked_pattern& p : checks) {
      const bool matches = std::any_of(chars.begin(), chars.end(), [&](const match_char& t) {
        return literal_accepts(p.literal, t);
      });
      if (!matches) continue;
      ++p.matched;
      const bool witnessed = std::any_of(text.begin(), text.end(), [&](char32_t c) {
        return std::binary_search(p.witnesses.begin(), p.witnesses.end(), c);
      });
      ASSERT_TRUE(witnessed) << p.text << " matches a character of " << utf8_of(text) << std::hex
                             << " (U+" << uint32_t(text.back()) << ")";
    }
  };
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (is_surrogate(c)) continue;
    check(std::u32string(1, c));
    check(std::u32string{c, 0x301});
    if (joins_previous(c)) {
      for (const char32_t base : bases) check(std::u32string{base, c});
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const checked_pattern& p : checks) EXPECT_GT(p.matched, 0u) << p.text;
}

}  // namespace
}  // namespace catlog
