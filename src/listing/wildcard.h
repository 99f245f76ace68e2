#pragma once
// Wildcard matching of a whole text, ignoring the case of ASCII letters.
//
// - "*" matches any run of characters, the empty run included;
// - "?" matches exactly one character, whatever it is (a line end included);
// - any other character matches itself, ASCII letters compared after both are
//   converted to upper case; bytes of 128 and more only match themselves;
// - no escapes and no classes: "[" and "\" are ordinary characters;
// - anchored at both ends: the pattern must cover the whole text, so a word
//   anywhere in a text needs "*word*";
// - the empty pattern matches only the empty text, "*" matches every text.
//
// These are the results of the plain recursive definition (a "*" first tries
// to match nothing, then one more character, and so on), but the time is at
// most proportional to pattern length times text length, whatever the pattern:
// a pattern comes from whoever types a search request, and backtracking over
// many stars would let one request hang the tool.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace catlog {

enum Boolean_T { Error_ = -1, Success_ = 0, False_ = 0, True_ = 1 };

// True_ when `pat` matches the whole of `str`, else False_. Neither text ends
// at a NUL byte: both are taken with their full length.
Boolean_T patimat(std::string_view pat, std::string_view str);

// The guarded entry over C strings: Error_ when either text is missing (null),
// else patimat.
Boolean_T xstrincmp(const char* pat, const char* str);

// A pattern prepared once for matching many texts, with the results of
// patimat. The pattern is cut at its stars into literal pieces (which may hold
// "?"); a text is turned down by its length or its anchored first and last
// pieces before any search, and the pieces between are found left to right,
// each at its first place, with memchr jumping to a rare byte of the piece.
class wildcard {
 public:
  explicit wildcard(std::string_view pattern);

  bool matches(std::string_view text) const;

 private:
  struct piece {
    size_t begin = 0;  // offset in pattern_
    size_t size = 0;
    // The byte of the piece that memchr looks for, in both letter cases, and
    // its offset in the piece; no anchor when the piece is all "?".
    bool has_anchor = false;
    size_t anchor_offset = 0;
    char anchor_lower = 0;
    char anchor_upper = 0;
    // On the first piece of a run of short pieces (a letter, then only "?"):
    // how many there are and where their letters start in letters_ and their
    // "?" counts in tails_; 0 elsewhere.
    size_t letters_run = 0;
    size_t letters_at = 0;
  };
  // Runs of at least this many short pieces are matched in one pass.
  static constexpr size_t min_letters_run = 4;

  bool piece_at(const piece& p, const char* text) const;
  // The first place at or after `from` where `p` lies wholly before `to`, or
  // nullptr.
  const char* find_piece(const piece& p, const char* from, const char* to) const;

  std::string pattern_;
  bool has_star_ = false;
  size_t min_length_ = 0;  // characters other than "*"
  piece head_;             // before the first star (the whole pattern without stars)
  piece tail_;             // after the last star
  std::vector<piece> middle_;
  std::string letters_;
  std::vector<size_t> tails_;
};

}  // namespace catlog
