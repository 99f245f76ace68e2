#include "listing/wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testing/wildcard_reference.h"
#include "text/unicode.h"

namespace catlog {
namespace {

// The character matcher alone, which the wildcard falls back on for lines
// it cannot code as bytes.
bool by_characters(std::string_view pat, std::string_view str) {
  const pattern_chars chars(pat);
  return char_wildcard(chars).matches(str);
}

// Every implementation that must agree, for one pattern and text.
void expect_all(std::string_view pat, std::string_view str, bool expected, const char* what) {
  EXPECT_EQ(patimat(pat, str), expected ? True_ : False_) << what;
  EXPECT_EQ(by_characters(pat, str), expected) << what;
  EXPECT_EQ(wildcard(pat).matches(str), expected) << what;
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
      {"*3?#*", "a.mp3\n#x", true},       // also inside a piece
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
    // Over ASCII both definitions are one.
    if (is_ascii(pat) && is_ascii(str)) {
      ASSERT_EQ(reference_char_match(pat, str), expected) << "[" << pat << "] [" << str << "]";
    }
    ASSERT_EQ(patimat(pat, str), expected ? True_ : False_)
        << "pattern [" << pat << "] text [" << str << "]";
    ASSERT_EQ(wildcard(pat).matches(str), expected)
        << "pattern [" << pat << "] text [" << str << "]";
  }
  // Guard against a generator that only ever produces one answer.
  EXPECT_GT(matched, total / 20);
  EXPECT_LT(matched, total - total / 20);
}

// Holds the wildcard and the character matcher to the definition's answer on
// random input, and counts the answers, so that a generator that only ever
// produces one of them is caught.
class agreement {
 public:
  void check(const std::string& pat, const std::string& str, bool expected) {
    matched_ += expected;
    ++total_;
    ASSERT_EQ(wildcard(pat).matches(str), expected)
        << "pattern [" << pat << "] text [" << str << "]";
    ASSERT_EQ(by_characters(pat, str), expected) << "pattern [" << pat << "] text [" << str << "]";
  }
  ~agreement() {
    EXPECT_GT(matched_, total_ / 20);
    EXPECT_LT(matched_, total_ - total_ / 20);
  }

 private:
  size_t matched_ = 0;
  size_t total_ = 0;
};

TEST(Wildcard, AgreesWithTheDefinitionOnLongPieces) {
  // Pieces of up to 300 characters span several words of the scan's state;
  // texts of few distinct bytes give many partial matches that fail late,
  // and a rare "b" makes the search jump.
  constexpr std::string_view text_alphabet = "aaaaAAAA  b";
  std::mt19937 rng(77);
  agreement answers;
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
    // The character matcher's scan over several words too.
    answers.check(pat, str, reference_match(pat, str));
    if (HasFatalFailure()) return;
  }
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

// Copies of one piece one after another, as a hostile request sends them, and
// long pieces of one byte: each case where the greedy placing of copies or the
// search for a run of a byte could slip, each held to the definition too.
TEST(Wildcard, MatchesCopiesOfOnePieceAndRunsOfOneByte) {
  const std::string blanks70(70, ' ');
  const std::string blanks63 = std::string(63, ' ') + "x" + std::string(8, ' ');
  std::string blank_pairs_35;
  for (int i = 0; i < 35; ++i) blank_pairs_35 += "*  ";
  const std::string b10 = std::string(10, 'b');
  struct string_case {
    std::string pat;
    std::string str;
    bool expected;
  };
  const string_case cases[] = {
      {"*aa*aa*", "aaa", false},  // places overlap: the second copy
      {"*aa*aa*", "aaaa", true},  //   starts after the first ends
      {"*aa*aa*aa*", "aaaaa", false},
      {"*aa*aa*aa*", "aaaaaa", true},
      {"*a?*a?*a?*", "aaaaaa", true},  // a skip after each copy
      {"*a?*a?*a?*", "aaaaa", false},  //   the last one's included
      {"*?a*?a*?a*", "aaaaa", false},  // and before each
      {"*?a*?a*?a*", "aaaaaa", true},
      {"*Ab*aB*AB*", "xabyABzaB", true},  // letter case
      {"*Ab*aB*AB*", "xabyAB", false},
      {"*ab*ab*cd*ab*ab*", "abababcdab", false},  // a run broken by another piece
      {"*ab*ab*cd*ab*ab*", "ababcdabab", true},
      {"*ab*ab*cd*ab*ab*", "abcdababab", false},
      {"*a*a*a*b", "aaab", true},  // the rest of the pattern must fit after
      {"*a*a*a*b", "aab", false},
      {"*a*a*a*ab", "aaab", false},
      {"*  *  *  ", "x      ", true},  // near the end, and anchored there
      {"*  *  *  ", "x     ", false},
      {"*  *  *  ", "x  x  x  ", true},
      {"* ?* ?* ?*", "x x x x", true},  // sparse places, each taken
      {"* ?* ?* ?*", "x x x ", false},
      {"* ?* ?* ?*", "xx      ", true},  // and a run of places in a row
      {"* ?* ?* ?*", "x     ", false},
      {"*a?b*a?b*a?b*", "aab axxbazb", false},  // "?" inside the piece
      {"*a?b*a?b*a?b*", "aabaxbazb", true},
      {"*  *", "a b c d  ", true},  // one piece of blanks, found on the map too
      {"*  *", "a b c d ", false},
      {"* ? *x", "a bc dx", false},
      {"* ? *x", "a b c dx", true},
      {"*  *  *  *  *  *  *  *  *", "x" + std::string(16, ' '), true},  // the last of 16 places
      {"*  *  *  *  *  *  *  *  *", "x" + std::string(15, ' ') + "x", false},
      {blank_pairs_35 + "*", blanks70, true},  // across words of places
      {blank_pairs_35 + "  *", blanks70, false},
      {blank_pairs_35 + "*", blanks63, true},
      {blank_pairs_35 + "  *", blanks63, false},
      {"*?????" + b10 + "*", "aaaaa" + b10, true},  // a run of one byte
      {"*?????" + b10 + "*", "aaaaa" + b10.substr(1), false},
      {"*?????" + b10 + "*", "abbbbbbbbbxbbbbbBBBBB", true},
      {"*?????" + b10 + "*", "bbbbbbbbbbbbbb", false},
      {"*" + b10 + "*" + b10 + "*", "bbbbbbbbbx" + std::string(19, 'b'), false},
      {"*" + b10 + "*" + b10 + "*", "bbbbbbbbbx" + std::string(20, 'b'), true},
      {"*" + b10 + "x", "bbbbbbbbb" + b10 + "x", true},
  };
  for (const string_case& c : cases) {
    EXPECT_EQ(reference_match(c.pat, c.str), c.expected)
        << "reference: " << c.pat << " / " << c.str;
    expect_all(c.pat, c.str, c.expected, c.pat.c_str());
  }
}

// Texts of long runs of few bytes, and patterns of many copies of one short
// piece (with "?" before, inside or after it), now and then broken by another
// piece, or long pieces of one byte: the places of a piece are close
// together, in runs, and cross the words they are worked out in.
TEST(Wildcard, AgreesWithTheDefinitionOnRepeatedPieces) {
  constexpr std::string_view text_bytes = "aaAA  b";
  constexpr std::string_view piece_bytes = "aA b??";
  std::mt19937 rng(1215);
  agreement answers;
  for (int round = 0; round < 20000; ++round) {
    std::string str;
    std::string piece;
    size_t copies = 0;
    if (round % 4 == 3) {
      // Copies of a piece of one byte against a run of that byte, as many as
      // fit or one more or less: the last place decides.
      const char c = text_bytes[rng() % text_bytes.size()];
      const size_t run = rng() % 150 + 1;
      piece.assign(rng() % 3 + 1, c);
      str = random_text(rng, text_bytes, 20) + std::string(run, c) + random_text(rng, "b", 3);
      copies = std::max<size_t>(run / piece.size() + rng() % 3, 2) - 1;
    } else {
      const size_t text_size = rng() % 200;
      while (str.size() < text_size)
        str.append(rng() % (round % 2 ? 12 : 40) + 1, text_bytes[rng() % text_bytes.size()]);
      const bool runs_of_one_byte = round % 5 == 0;
      piece = runs_of_one_byte
                  ? std::string(rng() % 3, '?') + std::string(rng() % 20 + 9, "ab "[rng() % 3])
                  : random_text(rng, piece_bytes, round % 3 == 1 ? 12 : 4);
      copies = runs_of_one_byte ? rng() % 3 + 1 : rng() % 40 + 1;
    }
    std::string pat = rng() % 4 == 0 ? "a" : "";
    const size_t broken_at = rng() % 4 == 0 ? rng() % copies : copies;
    for (size_t i = 0; i < copies; ++i) {
      pat += '*';
      pat += i == broken_at ? random_text(rng, piece_bytes, 3) : piece;
    }
    if (rng() % 2) pat += '*';
    if (rng() % 4 == 0) pat += "?";
    answers.check(pat, str, reference_match(pat, str));
    if (HasFatalFailure()) return;
  }
}

// Names as people write them. \u escapes are UTF-8 in these literals.
TEST(Wildcard, MatchesCharactersInEveryScript) {
  const match_case cases[] = {
      {"*\u00e9t\u00e9*", "\u00c9T\u00c9 INDIEN.MP3   1 bytes\n", true},  // case in any script
      {"*?oga*", "j\u00f3ga.mp3", true},                         // "?" takes a whole letter
      {"*j??ga*", "j\u00f3ga.mp3", false},                       // and only one
      {"*bjork*", "Bj\u00f6rk - J\u00f3ga.mp3", true},           // bare letters take accents
      {"*BJORK*", "bj\u00d6rk", true},                           //
      {"*bj\u00f6rk*", "Bjork.mp3", false},                      // accents do not go away
      {"*bj\u00f6rk*", "BJ\u00d6RK.mp3", true},                  //
      {"*bj\u00f3rk*", "Bj\u00f6rk", false},                     // nor turn into others
      {"*sigur ros*", "Sigur Ro\u0301s.mp3", true},              // decomposed accents
      {"*r\u00f3s*", "Sigur Ro\u0301s.mp3", true},               // match composed ones
      {"*ro\u0301s*", "Sigur R\u00d3s.mp3", true},               // and the other way round
      {"r?s", "ro\u0301s", true},                                // one character with its mark
      {"r??s", "ro\u0301s", false},                              //
      {"*bjorn*", "Bj\u00f8rn", false},                          // \u00f8 is no o with a mark
      {"*\u00f8*", "\u01fe", true},                              // but \u01fe is \u00f8 with one
      {"*e*", "\u1ebf", true},                                   // two marks
      {"*\u00e9*", "\u1ebf", false},                             //
      {"*\u6771\u4eac*", "\u6771\u4eac\u4e8b\u5909.mp3", true},  // CJK
      {"?", "\u6771", true},                                     //
      {"*\u00df*", "STRA\u1e9eE", true},                         // simple folding: capital sharp s
      {"*ss*", "stra\u00dfe", false},                            // but no full folding
      {"*\u03c3*", "\u03a3", true},                              // sigma
      {"*\u03c3*", "\u03c2", true},                              // final sigma folds to sigma
      {"k", "\u212a", true},                                     // Kelvin sign is K
      {"\u212a", "k", true},                                     //
      {"*i*", "\u0131", false},                                  // dotless i stays apart
      {"\u0130", "i", false},                                    //
      {"\ud55c", "\u1112\u1161\u11ab", true},                    // Hangul, decomposed
      {"?", "\u1112\u1161\u11ab", true},                         //
      {"?", "\u0301", true},                                     // a mark with nothing before
      {"?", "\u0301\u0302", true},                               //
      {"\u00e9", "\xc3\xa9", true},                              //
      {"\u00e9", "\xe9", false},                                 // Latin-1 is not UTF-8
      {"\xe9", "\xe9", true},                                    // but equals itself
      {"?", "\xe9", true},                                       //
      {"??", "\xe9\u0301", true},                                // a mark after an invalid byte
      {"??", "\xe2\x82", true},                                  // each byte of a cut sequence
      {"??", "\xc0\xaf", true},                                  // an overlong "/"
      {"???", "\xed\xa0\x80", true},                             // a surrogate
      {"????", "\xf4\x90\x80\x80", true},                        // above U+10FFFF
      {"*\uff0a*", "a*b", false},                                // a full-width star is no star
      {"*\uff0a*", "a\uff0ab", true},                            //
      {"*\u037e*", "a;b", true},                                 // Greek question mark is ";"
  };
  for (const match_case& c : cases) {
    EXPECT_EQ(reference_char_match(c.pat, c.str), c.expected)
        << "reference: " << c.pat << " / " << c.str;
    expect_all(c.pat, c.str, c.expected, c.pat);
  }
}

// Pieces of text that are hard to cut into characters: letters and marks
// both composed and not, marks with nothing before them, invalid bytes, wide
// characters, Hangul in pieces, and look-alikes of ASCII letters.
constexpr const char* unicode_units[] = {
    "a",      "A",       "e",       "E",      "o",        " ",       "\n",     "k",      "\u00e9",
    "\u00c9", "e\u0301", "E\u0301", "\u00f6", "\u00d6",   "o\u0308", "\u0301", "\u0308", "\u00f8",
    "\u01ff", "\u1ebf",  "\u6771",  "\u4eac", "\u212a",   "\u1e9e",  "\u00df", "\u1112", "\u1161",
    "\u11ab", "\ud55c",  "\xff",    "\xc3",   "\xe2\x82", "\u0130",  "i",      "\u03a3", "\u03c2",
};

std::string random_units(std::mt19937& rng, size_t max_units) {
  std::uniform_int_distribution<size_t> length(0, max_units);
  std::uniform_int_distribution<size_t> pick(0, std::size(unicode_units) - 1);
  std::string text;
  for (size_t n = length(rng); n > 0; --n) text += unicode_units[pick(rng)];
  return text;
}

// Turns some letters of a pattern into others that match them or nearly:
// the bare letter, the other case, the other form of an accent.
void loosen(std::mt19937& rng, std::string& pat) {
  const std::pair<std::string_view, std::string_view> swaps[] = {
      {"\u00e9", "e"},       {"\u00c9", "\u00e9"}, {"e\u0301", "E"},     {"\u00f6", "O"},
      {"o\u0308", "\u00d6"}, {"\u01ff", "\u00f8"}, {"\u1ebf", "\u00e9"}, {"\u00e9", "E\u0301"},
      {"\u1e9e", "\u00df"},  {"\u03c2", "\u03a3"}, {"\u212a", "K"},
  };
  for (const auto& [from, to] : swaps) {
    for (size_t at = pat.find(from); at != std::string::npos; at = pat.find(from, at + 1)) {
      if (rng() % 2) pat.replace(at, from.size(), to);
    }
  }
}

TEST(Wildcard, AgreesWithTheCharacterDefinitionOnMixedScripts) {
  std::mt19937 rng(20261215);
  agreement answers;
  for (int round = 0; round < 20000; ++round) {
    // Every tenth text is long and its pattern has few stars, so that pieces
    // of more than 64 characters take several words of the scan.
    const bool long_pieces = round % 10 == 9;
    const std::string str = random_units(rng, long_pieces ? 200 : round % 2 ? 40 : 8);
    // Patterns made from the text itself (so that many match), from another
    // text, or of a few free units; "*" and "?" in all of them.
    std::string pat;
    const std::string base = round % 3 == 0 || long_pieces ? str : random_units(rng, 12);
    const std::string_view b = base;
    size_t at = 0;
    while (at < b.size()) {
      const size_t size = decode_char(b.substr(at)).size;
      const unsigned roll = rng() % (long_pieces ? 80 : 10);
      if (roll == 0) {
        pat += '*';
        at += size;
        while (at < b.size() && rng() % 2) at += decode_char(b.substr(at)).size;
        continue;
      }
      if (roll == 1) {
        pat += '?';
      } else if (roll == 2) {
        pat += "*";
        pat += b.substr(at, size);
      } else {
        pat += b.substr(at, size);
      }
      at += size;
    }
    if (rng() % 3 == 0) pat += '*';
    if (rng() % 5 == 0) pat.insert(0, 1, '*');
    loosen(rng, pat);
    answers.check(pat, str, reference_char_match(pat, str));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace catlog
