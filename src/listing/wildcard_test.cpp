#include "listing/wildcard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testing/wildcard_reference.h"

namespace catlog {
namespace {

// Every implementation that must agree, for one pattern and text.
void expect_all(std::string_view pat, std::string_view str, bool expected, const char* what) {
  EXPECT_EQ(patimat(pat, str), expected ? True_ : False_) << what;
  EXPECT_EQ(wildcard(pat).matches(str), expected) << what;
  const std::string pat_c(pat);
  const std::string str_c(str);
  EXPECT_EQ(xstrincmp(pat_c.c_str(), str_c.c_str()), expected ? True_ : False_) << what;
}

struct match_case {
  const char* pat;
  const char* str;
  bool expected;
};

TEST(Wildcard, MatchesTheDefinedCases) {
  const match_case cases[] = {
      {"*beatles*", "Beatles.mp3        500 bytes #SongHarbor\n", true},
      {"beatles*", "abbey_beatles.mp3  500 bytes #SongHarbor\n", false},
      {"*.mp3", "beatles.mp3        500 bytes #SongHarbor\n", false},
      {"b?atles*", "BEATLES.MP3        500 bytes #SongHarbor\n", true},
      {"*", "any text", true},
      {"*", "", true},
      {"", "", true},
      {"", "any other text", false},
      // Further rules, each a place where a matcher could plausibly slip.
      {"*.mp3?", "beatles.mp3\n", true},  // "?" takes the line end
      {"a?", "a", false},                 // "?" needs a character
      {"[ab]*", "[AB] x", true},          // brackets are ordinary
      {"[ab]*", "a x", false},            //
      {"a\\b", "A\\B", true},             // so is a backslash
      {"\xe4*", "\xe4x", true},           // bytes >= 128 equal themselves
      {"\xe4*", "\xc4x", false},          // but have no other case
      {"@[`{", "@[`{", true},             // neighbours of the letters
      {"@", "`", false},                  //
      {"*a*b", "aaab", true},             // anchored at the end
      {"*a*b", "aaba", false},            //
      {"a*a", "a", false},                // pieces do not overlap
      {"**", "", true},                   // stars in a row
      {"*?*?*", "x", false},              //
      {"*?*?*", "xy", true},              //
      {"*abc*abd*", "abcabdabc", true},   // first place of each piece
      {"*aab*", "aaab", true},            // a place after a near miss
      {"*?b?*", "ab", false},             //
      {"*\n", "text\n", true},            //
      {"*SONGHARBOR script*", "*List made by #songharbor SCRIPT.\n", true},  //
  };
  for (const match_case& c : cases) {
    EXPECT_EQ(reference_match(c.pat, c.str), c.expected)
        << "reference: " << c.pat << " / " << c.str;
    expect_all(c.pat, c.str, c.expected, c.pat);
  }
}

TEST(Wildcard, XstrincmpNeedsBothTexts) {
  EXPECT_EQ(xstrincmp(nullptr, "text"), Error_);
  EXPECT_EQ(xstrincmp("*", nullptr), Error_);
  EXPECT_EQ(xstrincmp(nullptr, nullptr), Error_);
}

std::string random_text(std::mt19937& rng, std::string_view alphabet, size_t max_length) {
  std::uniform_int_distribution<size_t> length(0, max_length);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string text(length(rng), ' ');
  for (char& c : text) c = alphabet[pick(rng)];
  return text;
}

// A pattern made from a text by putting stars over runs and "?" over single
// characters, so that many of them match it or a text like it.
std::string pattern_from(std::mt19937& rng, const std::string& text) {
  std::uniform_int_distribution<int> roll(0, 9);
  std::string pat;
  for (size_t i = 0; i < text.size(); ++i) {
    int r = roll(rng);
    if (r == 0) {
      pat += '*';
      i += roll(rng) % 4;  // the star covers a few characters
    } else if (r == 1) {
      pat += '?';
    } else if (r == 2) {
      pat += '*';  // an extra star that covers nothing
      pat += text[i];
    } else {
      pat += text[i];
    }
  }
  if (roll(rng) < 3) pat += '*';
  return pat;
}

TEST(Wildcard, AgreesWithTheDefinitionOnRandomInput) {
  // Both letter cases, a line end and a byte of 128 or more; patterns add the
  // wildcards. "b" is kept rare so that pieces are found after misses.
  constexpr std::string_view text_alphabet = "aAaAaAbB\n\xe9";
  constexpr std::string_view pattern_alphabet = "aAbB\n\xe9**??";
  std::mt19937 rng(20240517);
  size_t matched = 0;
  size_t total = 0;
  for (int round = 0; round < 60000; ++round) {
    // Short texts with free patterns, and long ones (past the matcher's near
    // look-ahead) with patterns derived from a text.
    const bool long_text = round % 2 == 1;
    const std::string str = random_text(rng, text_alphabet, long_text ? 90 : 10);
    std::string pat;
    if (long_text && round % 8 == 3) {
      // Star, letter, star, letter...: long runs of short pieces, some with
      // "?" after the letter.
      for (char c : random_text(rng, text_alphabet, 12)) {
        (pat += '*') += c;
        if (rng() % 4 == 0) pat.append(rng() % 3 + 1, '?');
      }
      if (rng() % 2) pat += '*';
    } else if (long_text) {
      std::string base = round % 4 == 1 ? str : random_text(rng, text_alphabet, 90);
      pat = pattern_from(rng, base);
    } else {
      pat = random_text(rng, pattern_alphabet, 8);
    }
    const bool expected = reference_match(pat, str);
    matched += expected;
    ++total;
    ASSERT_EQ(patimat(pat, str), expected ? True_ : False_)
        << "pattern [" << pat << "] text [" << str << "]";
    ASSERT_EQ(wildcard(pat).matches(str), expected)
        << "pattern [" << pat << "] text [" << str << "]";
  }
  // Guard against a generator that only ever produces one answer.
  EXPECT_GT(matched, total / 20);
  EXPECT_LT(matched, total - total / 20);
}

TEST(Wildcard, AgreesWithTheDefinitionOnLongPieces) {
  // Pieces of up to 300 characters span several words of the scan's state;
  // texts of few distinct bytes give many partial matches that fail late,
  // and a rare "b" makes the search jump.
  constexpr std::string_view text_alphabet = "aaaaAAAA  b";
  std::mt19937 rng(77);
  size_t matched = 0;
  size_t total = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string base = random_text(rng, text_alphabet, 300);
    std::string pat;
    // A few stars at random places; most characters kept, some turned to "?".
    for (char c : base) {
      const unsigned roll = rng() % 100;
      if (roll < 2) pat += '*';
      pat += roll < 30 ? '?' : c;
    }
    if (rng() % 2) pat.insert(0, 1, '*');
    if (rng() % 2) pat += '*';
    // The text is the base itself, a copy with a byte changed, or another
    // text with a copy of the base inside it.
    std::string str = base;
    if (round % 3 == 1 && !str.empty()) str[rng() % str.size()] ^= 1;
    if (round % 3 == 2) str = random_text(rng, text_alphabet, 200) + base + "aa";
    const bool expected = reference_match(pat, str);
    matched += expected;
    ++total;
    ASSERT_EQ(wildcard(pat).matches(str), expected)
        << "pattern [" << pat << "] text [" << str << "]";
  }
  EXPECT_GT(matched, total / 20);
  EXPECT_LT(matched, total - total / 20);
}

TEST(Wildcard, ManyStarsAgainstLongLinesFinish) {
  // Backtracking over every star would not finish these in any useful time.
  const std::string as(1023, 'a');
  const std::string many_stars = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a";
  const match_case cases[] = {
      {"*a*a*a*a*a*a*a*a*a*a*a*a*b", as.c_str(), false},
      {"*a*a*a*a*a*a*a*a*a*a*a*a*b*", as.c_str(), false},
      {"* * * * * * * *x", as.c_str(), false},
      {"*a?*a?*a?*a?*a?*a?*a?*a?*a?*a?*a?*a?*aab*", as.c_str(), false},
  };
  for (const match_case& c : cases) expect_all(c.pat, c.str, c.expected, c.pat);

  const std::string with_b = as.substr(1) + "b";
  expect_all("*a*a*a*a*a*a*a*a*a*a*a*a*b", with_b, true, "b at the end");
  expect_all(many_stars + "*?", as, true, "enough a's");
  expect_all(many_stars, std::string(19, 'a') + "\n", false, "too few a's");
}

}  // namespace
}  // namespace catlog
