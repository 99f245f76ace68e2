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
#include <string_view>

#include "listing/byte_wildcard.h"
#include "listing/char_wildcard.h"

namespace catlog {

enum Boolean_T { Error_ = -1, Success_ = 0, False_ = 0, True_ = 1 };

// True_ when `pat` matches the whole of `str`, else False_. Neither text ends
// at a NUL byte: both are taken with their full length.
Boolean_T patimat(std::string_view pat, std::string_view str);

// The guarded entry over C strings: Error_ when either text is missing (null),
// else patimat.
Boolean_T xstrincmp(const char* pat, const char* str);

// A pattern prepared once for matching many texts. Most list lines are ASCII:
// those go to the byte matcher, with the pattern's ASCII form, and only the
// others are cut into characters.
class wildcard {
 public:
  explicit wildcard(std::string_view pattern);

  // Not for two threads at once (see char_wildcard).
  bool matches(std::string_view text) const;

 private:
  // What an ASCII text needs.
  enum class ascii_rule {
    bytes,       // the byte matcher with the pattern's ASCII form
    never,       // a pattern character that no ASCII character matches
    characters,  // a form the byte matcher cannot take ("*" or "?" as a literal)
  };

  ascii_rule ascii_rule_ = ascii_rule::bytes;
  // An ASCII pattern without "?": a byte match is a character match, and
  // only a text that fails by bytes and holds other characters needs more.
  bool bytes_suffice_ = false;
  std::unique_ptr<byte_wildcard> bytes_;
  char_wildcard chars_;
};

}  // namespace catlog
