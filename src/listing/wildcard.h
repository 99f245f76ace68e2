#pragma once
// Wildcard matching of a whole text, ignoring letter case in every script.
//
// Texts are compared character by character, as text/match_chars.h defines
// characters and when one matches another:
// - "*" matches any run of characters, the empty run included;
// - "?" matches exactly one character, whatever it is (a line end included;
//   a letter with its combining marks is one character, and so is each byte
//   of invalid UTF-8);
// - any other character matches the same character in any letter case, and
//   pattern and text are compared as if both were in composed form (NFC), so
//   "e" and a combining acute in the text match a typed "é";
// - a letter without a diacritic also matches that letter with any
//   diacritics ("*bjork*" finds "Björk"); a letter with a diacritic matches
//   only itself ("*björk*" does not find "Bjork");
// - no escapes and no classes: "[" and "\" are ordinary characters;
// - anchored at both ends: the pattern must cover the whole text, so a word
//   anywhere in a text needs "*word*";
// - the empty pattern matches only the empty text, "*" matches every text.
//
// For ASCII patterns and texts this is the old rule over bytes exactly: ASCII
// letters compared after both are converted to upper case, every other byte
// itself.
//
// These are the results of the plain recursive definition (a "*" first tries
// to match nothing, then one more character, and so on), without its
// backtracking: a pattern comes from whoever types a search request, and
// backtracking over many stars would let one request hang the tool. A
// prepared `wildcard`, which the list search uses, is linear in the text.

#include <memory>
#include <string>
#include <string_view>

#include "listing/byte_wildcard.h"
#include "listing/char_wildcard.h"
#include "listing/pattern_chars.h"

namespace catlog {

// The old matcher's result, kept for patimat alone. Success_ and False_ are
// one value under two names: callers of the old C entry compared a result
// with either. Error_ stood for a missing text, which a string_view cannot be,
// so patimat never returns it; everything else in the program uses bool.
enum Boolean_T { Error_ = -1, Success_ = 0, False_ = 0, True_ = 1 };

// True_ when `pat` matches the whole of `str`, else False_. Neither text ends
// at a NUL byte: both are taken with their full length. A one-off match; the
// list search prepares a `wildcard` once and matches every line with it.
Boolean_T patimat(std::string_view pat, std::string_view str);

// A pattern prepared once for matching many texts. Most list lines are ASCII
// and go to the byte matcher as they are; any other line is coded as one byte
// per character (pattern_chars.h) for the byte matcher, and only a line that
// cannot be coded goes to the character matcher.
class wildcard {
 public:
  explicit wildcard(std::string_view pattern);
  // The character matcher keeps a reference to chars_, which a copy or a
  // move would leave behind.
  wildcard(const wildcard&) = delete;
  wildcard& operator=(const wildcard&) = delete;

  // Not for two threads at once (see pattern_chars).
  bool matches(std::string_view text) const;
  // The same, for a caller that already knows whether `text` is all ASCII.
  bool matches(std::string_view text, bool ascii) const;

 private:
  pattern_chars chars_;
  char_wildcard by_chars_;
  // The pattern coded for the byte matcher; null when it has no such form.
  std::unique_ptr<byte_wildcard> by_bytes_;
  // A coded literal that no ASCII character matches.
  bool ascii_never_ = false;
  mutable std::string coded_;
};

}  // namespace catlog
