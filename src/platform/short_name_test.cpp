/*
 * Checks the alias rules through short_names and fits_short_name. Lone names are checked against
 * their aliases, names are tested for fitting 8.3 as they stand, and whole directories are given
 * forwards and reversed. Further tests cover cutting the base as the number gains digits, a large
 * directory of one basis under a time bound, and reading of the LFN variable.
 */
#include "platform/short_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace catlog {
namespace {

// The views point into `names`, which the caller keeps alive across the call.
std::vector<std::string> aliases_of(const std::vector<std::string>& names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  return short_names(views);
}

TEST(ShortName, AliasOfANameAloneInItsDirectory) {
  struct alias_case {
    std::string name;
    std::string alias;
  };
  // Examples: "a.html" cuts its extension to HTM. "v1.2.3" drops all but the last dot for V12 and
  // 3. "..." loses its leading dots, so the empty base becomes "_". Each of the two high bytes in
  // "caf..." becomes "_".
  const std::vector<alias_case> cases = {
      {"a.mp3", "A.MP3"},
      {"README", "README"},
      {"abcdefgh.txt", "ABCDEFGH.TXT"},
      {"{x}~!#$%.&'(", "{X}~!#$%.&'("},
      {"Come Together.mp3", "COMETO~1.MP3"},
      {"song.mp3.bak", "SONGMP~1.BAK"},
      {".hidden.mp3", "HIDDEN~1.MP3"},
      {".bashrc", "BASHRC~1"},
      {"abcdefghi.txt", "ABCDEF~1.TXT"},
      {"a.html", "A~1.HTM"},
      {"a+b,c=d.mp3", "A_B_C_~1.MP3"},
      {"caf\xc3\xa9.mp3", "CAF__~1.MP3"},
      {"12345678.1234", "123456~1.123"},
      {"x y", "XY~1"},
      {"a.", "A~1"},
      {"a. b", "A~1.B"},
      {"...", "_~1"},
      {"a.b c", "A~1.BC"},
      {"v1.2.3", "V12~1.3"},
  };
  for (const alias_case& c : cases) {
    EXPECT_EQ(aliases_of({c.name}), std::vector<std::string>{c.alias}) << c.name;
  }
}

TEST(ShortName, WhatFitsAsItStands) {
  struct fit_case {
    std::string name;
    bool fits;
  };
  // A dot needs text on both sides: ".x" has an empty base and "a." an empty extension, so neither
  // fits.
  const std::vector<fit_case> cases = {
      {"a", true},          {"A.B", true},      {"abcdefgh.abc", true}, {"~1.x", true},
      {"", false},          {".x", false},      {"a.", false},          {"a.b.c", false},
      {"abcdefghi", false}, {"a.abcd", false},  {"a b", false},         {"a+b", false},
      {"a\x80", false},     {"a.b\x7f", false},
  };
  for (const fit_case& c : cases) EXPECT_EQ(fits_short_name(c.name), c.fits) << c.name;
}

// Each case is one directory: names that fit keep their place first, the
// others take numbers in byte order, and the order the names come in does
// not matter.
TEST(ShortName, AliasesAreUniqueInTheirDirectory) {
  struct directory_case {
    std::vector<std::string> names;
    std::vector<std::string> aliases;
  };
  // In the first case cometo~1.mp3 fits and keeps COMETO~1. " (live)" sorts before "." (space
  // before dot), so it takes ~2 and the plain name ~3. In the second, "A.MP3" sorts before
  // "a.mp3", so the latter is treated as not fitting and takes A~2 after a~1.mp3.
  const std::vector<directory_case> cases = {
      {{"Come Together.mp3", "Come Together (live).mp3", "cometo~1.mp3"},
       {"COMETO~3.MP3", "COMETO~2.MP3", "COMETO~1.MP3"}},
      {{"a.mp3", "A.MP3", "a~1.mp3"}, {"A~2.MP3", "A.MP3", "A~1.MP3"}},
      {{"long name one.txt", "long name two.txt", "longna~1.txt"},
       {"LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~1.TXT"}},
      {{"abcdefgh.txt1", "abcdefgh.txt2"}, {"ABCDEF~1.TXT", "ABCDEF~2.TXT"}},
      {{"x.mp3.a", "x.mp3.b", "x.mp3.c"}, {"XMP3~1.A", "XMP3~1.B", "XMP3~1.C"}},
  };
  for (const directory_case& c : cases) {
    EXPECT_EQ(aliases_of(c.names), c.aliases) << c.names[0];
    // Reversing the input must only reverse the output: the aliases do not depend on input order.
    std::vector<std::string> reversed(c.names.rbegin(), c.names.rend());
    std::vector<std::string> expected(c.aliases.rbegin(), c.aliases.rend());
    EXPECT_EQ(aliases_of(reversed), expected) << c.names[0] << " reversed";
  }
}

TEST(ShortName, TheBaseIsCutShorterWhenTheNumberNeedsMoreDigits) {
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back("track x" + std::to_string(100 + i) + ".mp3");
  const std::vector<std::string> aliases = aliases_of(names);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(aliases[i], "TRACKX~" + std::to_string(i + 1) + ".MP3") << names[i];
  }
  // With two digits, "~10" leaves room for five base characters, so TRACKX becomes TRACK.
  EXPECT_EQ(aliases[9], "TRACK~10.MP3");
  EXPECT_EQ(aliases[11], "TRACK~12.MP3");
}

// Twenty thousand names with one basis: every alias is distinct and fits,
// and the numbers run up without a search from 1 for each name.
TEST(ShortName, ManyNamesAlike) {
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i)
    names.push_back("long name " + std::to_string(100000 + i) + ".mp3");
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> aliases = aliases_of(names);
  // About 0.1 s here; a search from 1 for every name takes a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  std::set<std::string> distinct(aliases.begin(), aliases.end());
  EXPECT_EQ(distinct.size(), names.size());
  for (const std::string& alias : aliases) ASSERT_TRUE(fits_short_name(alias)) << alias;
  EXPECT_EQ(aliases.front(), "LONGNA~1.MP3");
  // The 10000th name needs "~10000", six characters, which leaves two for the base: LO.
  EXPECT_EQ(aliases[9999], "LO~10000.MP3");
  EXPECT_EQ(aliases.back(), "LO~20000.MP3");
}

TEST(ShortName, LfnSetting) {
  EXPECT_FALSE(long_names_disabled(nullptr));
  for (const char* off : {"n", "N", "no", "No", "nonsense"}) {
    EXPECT_TRUE(long_names_disabled(off)) << off;
  }
  // Only a first character of n or N counts, so a leading blank or an empty value leaves long
  // names on.
  for (const char* on : {"", "y", "Y", "1", " n", "0"}) EXPECT_FALSE(long_names_disabled(on)) << on;
}

}  // namespace
}  // namespace catlog
