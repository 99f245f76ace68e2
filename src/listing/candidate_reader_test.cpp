#include "listing/candidate_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "listing/line_filter.h"
#include "listing/wildcard.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "testing/read_pieces.h"

namespace catlog {
namespace {

using testing::piece;
using testing::pieces_of;
using testing::trickling_source;

std::vector<std::string> matching(const std::vector<piece>& pieces, std::string_view pattern) {
  const wildcard w(pattern);
  std::vector<std::string> out;
  for (const piece& p : pieces) {
    if (w.matches(p.text)) out.push_back(p.text);
  }
  return out;
}

// Whether `part` is `whole` with some elements left out.
bool is_subsequence(const std::vector<piece>& part, const std::vector<piece>& whole) {
  size_t at = 0;
  for (const piece& p : part) {
    while (at < whole.size() && !(whole[at] == p)) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// Read shapes: whole reads, reads that end every few bytes, and one byte at a
// time with the smallest buffer.
struct read_shape {
  size_t chunk;
  size_t step;
};
constexpr read_shape shapes[] = {{1 << 17, SIZE_MAX}, {1 << 16, 7}, {64, 64}, {1, 1}};

struct candidate_case {
  const char* what;
  std::string pattern;
  std::string list;
  std::vector<std::string> found;  // the pieces that match, in order
};

const std::string a1020(1020, 'a');

std::vector<candidate_case> tricky_cases() {
  return {
      {"plain lines",
       "*beatles*",
       "x beatles\r\ny stones\r\nz BEATLES\r\n",
       {"x beatles\n", "z BEATLES\n"}},
      {"a lone CR splits the literal in the file, not in the line",
       "*beatles*",
       "x beat\rles\r\ny stones\r\n",
       {"x beatles\n"}},
      {"CR CR LF reads as CR LF", "*les??", "x beatles\r\r\ny beatles\r\n", {"x beatles\r\n"}},
      {"a CR just before the line end is dropped", "*les", "beatles\r\n", {}},
      {"LF alone ends a line too",
       "*beatles*",
       "x beatles\ny beatles\r\n",
       {"x beatles\n", "y beatles\n"}},
      {"the literal across the end of a piece is in neither",
       "*beatles*",
       a1020 + "beatles\r\n",
       {}},
      {"the first piece ends with part of it",
       "*bea",
       a1020 + "beatles\r\nbea\r\n",
       {a1020 + "bea"}},
      {"the second piece begins with the rest", "tles*", a1020 + "beatles\r\n", {"tles\n"}},
      {"a piece of only the line end", "?", a1020 + "abc\r\n", {"\n"}},
      {"a line of three pieces",
       "*beatles*",
       std::string(2046, 'b') + "beatles" + std::string(10, 'c') + "\r\n",
       {"beatles" + std::string(10, 'c') + "\n"}},
      {"a byte 26 before a candidate ends the list",
       "*beatles*",
       "a beatles\r\nzz\x1a b beatles\r\n",
       {"a beatles\n"}},
      {"a byte 26 after a candidate",
       "*beatles*",
       "a beatles\r\nb beatles\x1a\r\n",
       {"a beatles\n", "b beatles"}},
      {"a byte 26 after a CR is taken as it is",
       "*beatles*",
       "x\r\x1a beatles\r\n",
       {"x\x1a beatles\n"}},
      {"a NUL cuts a piece",
       "*beatles*",
       std::string("be\0atles beatles\r\nbeatles\0 x\r\n", 29),
       {"beatles"}},
      {"a piece that begins with NUL stops reading",
       "*beatles*",
       std::string("a beatles\r\n\0 beatles\r\nb beatles\r\n", 33),
       {"a beatles\n"}},
      {"a last line without a line end", "*beatles*", "a.mp3\r\nbeatles.mp3", {"beatles.mp3"}},
      {"a last line ending in CR", "*beatles*", "a.mp3\r\nbeatles\r", {"beatles"}},
      {"a bare letter matches an accented one",
       "*bjork*",
       "Bjork\r\nBj\xC3\xB6rk\r\nbjo\xCC\x88rk\r\nbjoerk\r\n",
       {"Bjork\n", "Bj\xC3\xB6rk\n", "bjo\xCC\x88rk\n"}},
      {"an accented letter matches only itself",
       "*\xC3\xA9t\xC3\xA9*",
       "ete\r\n\xC3\x89T\xC3\x89\r\ne\xCC\x81te\xCC\x81\r\n",
       {"\xC3\x89T\xC3\x89\n", "e\xCC\x81te\xCC\x81\n"}},
      {"the Kelvin sign folds to k",
       "*kate*",
       "\xE2\x84\xAA"
       "ate\r\nkate\r\n",
       {"\xE2\x84\xAA"
        "ate\n",
        "kate\n"}},
      {"so does a Kelvin sign in the pattern",
       "*\xE2\x84\xAA"
       "ate*",
       "KATE\r\nkat\r\n",
       {"KATE\n"}},
      {"the long s folds to s", "*song*", "\xC5\xBFong\r\nsang\r\n", {"\xC5\xBFong\n"}},
      {"a letter and a combining mark",
       "*cafe.*",
       "cafe\xCC\x81.mp3\r\ncafe.mp3\r\n",
       {"cafe\xCC\x81.mp3\n", "cafe.mp3\n"}},
      {"a pattern with a line end in it", "*les\n", "beatles\r\nles\r\r\n", {"beatles\n"}},
      {"letters beside the case bit", "*@[*", "`{\r\n@[\r\n", {"@[\n"}},
      {"a pattern without literals", "?*", "a\r\n\r\nb\r\r\n", {"a\n", "\n", "b\r\n"}},
      {"a tab is no line end", "*a\tb*", "a\tb\r\nab\r\n", {"a\tb\n"}},
      {"a needle of blanks lets every line through",
       "*  *",
       "a  b\r\nab\r\n\xC3\xA9  \r\n  \r\nx\x01  \r\nc  d\r\n\xC3\xA9 \r\ne  \r\n",
       {"a  b\n", "\xC3\xA9  \n", "  \n", "x\x01  \n", "c  d\n", "e  \n"}},
      {"lines before and after bytes beyond ASCII, every line a candidate",
       "*?a*",
       "ba\r\nca\r\n\xC3\xA9\r\nda\r\nx\x01\r\nea\r\n\xC3\xA9\x61\r\nfa\r\n",
       {"ba\n", "ca\n", "da\n", "ea\n", "\xC3\xA9\x61\n", "fa\n"}},
  };
}

// Each case over each read shape: the pieces yielded are pieces of the line
// reader, in its order, and among them are all of its pieces that match.
TEST(CandidateReader, YieldsEveryPieceThatMatchesOnTrickyLists) {
  for (const candidate_case& c : tricky_cases()) {
    const line_filter filter(c.pattern);
    for (const read_shape& shape : shapes) {
      trickling_source whole(c.list, shape.step);
      line_reader plain(whole, shape.chunk);
      const std::vector<piece> all = pieces_of(plain);
      trickling_source source(c.list, shape.step);
      candidate_reader reader(source, filter, shape.chunk);
      const std::vector<piece> candidates = pieces_of(reader);
      const std::string where = std::string(c.what) + ", reads of " + std::to_string(shape.chunk) +
                                " bytes, " + std::to_string(shape.step) + " a time";
      EXPECT_EQ(matching(candidates, c.pattern), c.found) << where;
      EXPECT_EQ(matching(all, c.pattern), c.found) << where;
      EXPECT_TRUE(is_subsequence(candidates, all)) << where;
      EXPECT_EQ(reader.error(), 0) << where;
    }
  }
}

// Most lines of a list are passed over: that is what the reader is for.
TEST(CandidateReader, PassesOverLinesWithoutTheNeedle) {
  std::string list;
  for (int i = 0; i < 1000; ++i) list += "song " + std::to_string(i) + ".mp3  300 bytes\r\n";
  list += "the beatles.mp3  300 bytes\r\n";
  const line_filter filter("*beatles*");
  auto source = make_memory_source(list);
  candidate_reader reader(*source, filter);
  EXPECT_EQ(pieces_of(reader), (std::vector<piece>{{"the beatles.mp3  300 bytes\n", true}}));
}

// Lines beyond ASCII are passed over when they hold no code point that could
// make a character the pattern's rarest literal matches, and kept whenever
// they could match: by a letter with accents, composed or not, by a sign
// that folds to a letter, by a mark that joins a letter before it.
TEST(CandidateReader, PassesOverLinesBeyondAsciiThatCannotMatch) {
  struct keep_case {
    const char* pattern;
    const char* line;
    bool kept;
  };
  const keep_case cases[] = {
      {"*bjork*", "Bj\u00f6rk", true},
      {"*bjork*", "Bjo\u0308rk", true},
      {"*bjork*", "\u0134\u00e9", true},  // Ĵ: j with a circumflex
      {"*bjork*", "j\u0301", true},
      {"*bjork*", "Sigur R\u00f3s", false},
      {"*bjork*", "\u0411\u044c\u043e\u0440\u043a", false},  // Cyrillic, no j
      {"*\u00e9t\u00e9*", "\u00e9t\u00e9", true},
      {"*\u00e9t\u00e9*", "\u00c9T\u00c9", true},
      {"*\u00e9t\u00e9*", "e\u0301te\u0301", true},
      {"*\u00e9t\u00e9*", "e\u0341te\u0341", true},  // an old form of the acute
      {"*\u00e9t\u00e9*", "caf\u00e9", true},
      {"*\u00e9t\u00e9*", "\u00e1t\u00e1", false},  // the acute of another letter
      {"*\u00e9t\u00e9*", "\u03ac\u03ad", false},   // Greek with tonos: α and ε
      {"*\u00e9t\u00e9*", "ete \u00f6", false},
      {"*e\u0301t\u00e9*", "\u00e9t\u00e9", true},  // the pattern decomposed
      {"*k*", "\u212a", true},                      // the Kelvin sign
      {"*k*", "\u0137", true},                      // ķ
      {"*k*", "\u00f6", false},
      {"*\u00f8*", "\u01fe", true},  // Ǿ: Ø with an acute
      {"*\u00f8*", "o \u00f6", false},
      {"*\u00f6\u0331*", "o\u0331\u0308", true},  // marks in another order
      {"*\u00f6\u0331*", "\u00f6", false},
      {"*\u00f6\u0331*", "\u022b", false},  // ȫ: o, diaeresis and macron
      {"*i*", "\u0130", true},              // İ decomposes to I and a dot
      {"*\uac01*", "\uac00\u11a8", true},   // 가 and a final consonant compose to 각
      {"*\uac01*", "\uac00", false},
      // A lone acute, which a line can hold only as a character of its own.
      {"*\u0301*", "\u0301 alone", true},
      {"*\u0301*", "\u00f6", false},
      {"*\xff"
       "j*",
       "\xff\u0135", true},
      {"*\xff"
       "j*",
       "\xff\u00f6", false},
      // No rule: no literal, only an invalid byte, or a letter every entry holds.
      {"*?*", "\u00f6", true},
      {"*\xff*", "\u00f6", true},
      {"*beatles*", "\u00f6", false},  // no l
      {"*beatles*", "Beatles \u00f6", true},
      {"*bytes*", "\u00f6", true},
      {"*\n", "\u00f6", true},
  };
  for (const keep_case& c : cases) {
    const std::string list = std::string("head\r\n") + c.line + "\r\ntail\r\n";
    const line_filter filter(c.pattern);
    auto source = make_memory_source(list);
    candidate_reader reader(*source, filter);
    const std::vector<piece> pieces = pieces_of(reader);
    const bool kept = std::any_of(pieces.begin(), pieces.end(), [&](const piece& p) {
      return p.text == c.line + std::string("\n");
    });
    EXPECT_EQ(kept, c.kept) << c.pattern << " on " << c.line;
    // The table itself: a line that matches is one to keep.
    if (wildcard(c.pattern).matches(c.line + std::string("\n"))) {
      EXPECT_TRUE(c.kept) << c.pattern << " matches " << c.line;
    }
  }
}

// A read that fails ends the reading as it ends the line reader's: whole
// lines read before it are still yielded, the unfinished one is not.
TEST(CandidateReader, StopsAtAFailedReadAsTheLineReaderDoes) {
  const line_filter filter("*beatles*");
  trickling_source source("a beatles\r\nb beatles\r\nc beat", static_cast<size_t>(-1), 5);
  candidate_reader reader(source, filter);
  EXPECT_EQ(pieces_of(reader), (std::vector<piece>{{"a beatles\n", true}, {"b beatles\n", true}}));
  EXPECT_EQ(reader.error(), 5);
}

// The filter's block scan against the plain rule, on texts of the bytes its
// tests treat apart, around the ends of its 16-byte steps.
TEST(LineFilter, FindsTheFirstEventAsAPlainLookWould) {
  const std::string alphabet = std::string("aAbB@`[{ \r\n\x1a\x80\xff", 14) + std::string(1, '\0');
  const char* const patterns[] = {"*ab*", "*b*", "*Ba?a*", "*@`*", "*a b*", "*\xC3\xA9*", "*"};
  std::mt19937 random(20);
  for (const char* pattern : patterns) {
    const line_filter filter(pattern);
    if (filter.kind() == line_filter::rule::every_line) continue;
    for (int round = 0; round < 3000; ++round) {
      std::string text(random() % 40, ' ');
      for (char& c : text) c = alphabet[random() % (round % 2 ? 4 : alphabet.size())];
      const size_t size = text.size();
      text.append(line_filter::padding + line_filter::max_needle, '\0');
      const char* const begin = text.data();
      size_t expected = 0;
      for (; expected < size; ++expected) {
        const unsigned char b = static_cast<unsigned char>(text[expected]);
        const bool odd =
            (b < ' ' || b >= 0x80) && b != '\n' && !(b == '\r' && text[expected + 1] == '\n');
        const std::string_view here(begin + expected, filter.needle().size());
        const bool needle = filter.kind() == line_filter::rule::needle &&
                            std::equal(here.begin(), here.end(), filter.needle().begin(),
                                       [](char x, char n) { return ascii_lower(x) == n; });
        if (odd || needle) break;
      }
      ASSERT_EQ(filter.next_event(begin, begin + size) - begin, static_cast<ptrdiff_t>(expected))
          << pattern << " in " << ::testing::PrintToString(text.substr(0, size));
    }
  }
}

// Blanks pad every list line, so a needle of blanks alone would stop the scan
// at every line: the filter then lets every line through. A needle with
// anything else in it is still looked for.
TEST(LineFilter, LetsEveryLineThroughForANeedleOfBlanks) {
  struct kind_case {
    const char* pattern;
    line_filter::rule kind;
    const char* needle;
  };
  const kind_case cases[] = {
      {"*  *  *  *", line_filter::rule::every_line, ""},
      {"* ?* ?*", line_filter::rule::every_line, ""},
      {"*????   *", line_filter::rule::every_line, ""},
      {"*a  *", line_filter::rule::needle, "a  "},
      {"*  *Beatles*", line_filter::rule::needle, "beatles"},
      {"*?*", line_filter::rule::every_line, ""},
  };
  for (const kind_case& c : cases) {
    const line_filter filter(c.pattern);
    EXPECT_EQ(filter.kind(), c.kind) << c.pattern;
    EXPECT_EQ(filter.needle(), c.needle) << c.pattern;
  }
}

}  // namespace
}  // namespace catlog
