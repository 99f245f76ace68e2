/*
 * Table-driven checks of the search name rules: dos_pattern_match over wildcards, letter case and
 * the final ".*" rule; split_search_text's cut between prefix and pattern; the bytes
 * is_reportable_name rejects; and mask_admits on attribute and mask bytes. Each row is checked on
 * its own, so one failing row does not hide the others.
 */
#include "platform/dos_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace catlog {
namespace {

struct pattern_case {
  const char* pattern;
  std::string name;
  bool matches;
};

TEST(DosPatternMatch, WildcardsIgnoreCaseAndFinalDotStar) {
  // "*an" against "bananan" needs the last "*" retried past earlier "an" runs. ".*" against "abc"
  // fails because the stripped pattern is empty. "[a]" shows that brackets are plain bytes.
  const std::vector<pattern_case> cases = {
      {"*.*", "a", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", ".hidden", true},
      {"MP3*.*", "mp3song", true},
      {"MP3*.*", "MP3.TXT", true},
      {"MP3*.*", "Mp3x.y.z", true},
      {"MP3*.*", "xmp3", false},
      {"MP3*.*", "mp", false},
      {"A.*", "a", true},
      {"A.*", "a.b", true},
      {"A.*", "ab", false},
      {"A.*", "b.a", false},
      {".*", "abc", false},
      {".*", ".abc", true},
      {"*.mp3", "Song.MP3", true},
      {"*.mp3", "a.mp3.bak", false},
      {"*.mp3", "mp3", false},
      {"*", "anything.at.all", true},
      {"?", "a", true},
      {"?", "ab", false},
      {"a?c", "ABC", true},
      {"a?c", "ac", false},
      {"*a*a*", "banana", true},
      {"*a*a*", "bnn", false},
      {"*an", "bananan", true},
      {"[a]", "[A]", true},
      {"[a]", "a", false},
      {"\xc3\xa9", "\xc3\x89", false},  // only ASCII letters fold
      {"", "a", false},
  };
  for (const pattern_case& c : cases) {
    EXPECT_EQ(dos_pattern_match(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

TEST(SplitSearchText, CutsAtLastSeparatorOrDrive) {
  struct split_case {
    const char* text;
    const char* prefix;
    const char* pattern;
  };
  // "1:*" has no prefix because a drive needs an ASCII letter before the colon; "dir\" leaves an
  // empty pattern.
  const std::vector<split_case> cases = {
      {"C:\\MP3\\*.*", "C:\\MP3\\", "*.*"},
      {"C:\\MP3*.*", "C:\\", "MP3*.*"},
      {"x:*.*", "x:", "*.*"},
      {"*.*", "", "*.*"},
      {"a/b\\c*", "a/b\\", "c*"},
      {"dir\\", "dir\\", ""},
      {"1:*", "", "1:*"},
  };
  for (const split_case& c : cases) {
    search_parts parts = split_search_text(c.text);
    EXPECT_EQ(parts.prefix, c.prefix) << c.text;
    EXPECT_EQ(parts.pattern, c.pattern) << c.text;
  }
}

TEST(IsReportableName, RejectsControlBytesAndBackslash) {
  EXPECT_TRUE(is_reportable_name("Song (live) #1.mp3"));
  // 0x7f and the bytes of UTF-8 are 32 or above as unsigned bytes, so they stay reportable.
  EXPECT_TRUE(is_reportable_name("caf\xc3\xa9\x7f"));
  EXPECT_FALSE(is_reportable_name("two\nlines.mp3"));
  EXPECT_FALSE(is_reportable_name("tab\there"));
  EXPECT_FALSE(is_reportable_name("\x1f"));
  EXPECT_FALSE(is_reportable_name("back\\slash"));
}

TEST(MaskAdmits, HiddenSystemAndDirectoryBitsFilter) {
  EXPECT_TRUE(mask_admits(0x21, 0x00));  // read-only and archive never filter
  EXPECT_TRUE(mask_admits(0x31, 0x31));
  // 0x10 needs the directory bit in the mask, which 0x21 lacks; 0x22 and 0x24 fail the same way
  // against 0x31 for the hidden and system bits.
  EXPECT_FALSE(mask_admits(0x10, 0x21));
  EXPECT_FALSE(mask_admits(0x22, 0x31));
  EXPECT_FALSE(mask_admits(0x24, 0x31));
  EXPECT_TRUE(mask_admits(0x36, 0x36));
}

}  // namespace
}  // namespace catlog
