#pragma once
// The characters that a search pattern and a list line are compared by.
//
// A text is cut into characters as a person reads them:
// - each byte of an invalid UTF-8 sequence is a character of its own;
// - each run of valid UTF-8 is put in canonical composed form (NFC), and
//   there a code point that is a combining mark (general category M) belongs
//   to the character before it; any other code point, or a mark at the start
//   of the run, begins a character. So "e" followed by a combining acute is
//   one character, the same as a typed "é".
// In a pattern "*" and "?" are wildcards, each a unit of its own that ends
// the run before it.
//
// A pattern character matches a text character when their simple case
// foldings are equal, code point by code point; a pattern character of one
// code point without marks (a letter without a diacritic, "e", "o", "ø")
// also matches every character whose canonical decomposition is that code
// point, in any case, followed by combining marks ("é", "È", "ê" for "e";
// "ø" has no decomposition and stays apart). A pattern character with a
// diacritic matches only that character, in either case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace catlog {

enum class match_kind : uint8_t { literal, any_char, any_run };

struct match_char {
  match_kind kind = match_kind::literal;
  // The simple case folding of each code point of the character in NFC; an
  // invalid byte b is the single value invalid_byte_key + b, which no code
  // point takes.
  std::u32string key;
  // The folded code point that the character decomposes to before its marks,
  // or no_base when its decomposition is not one code point and marks.
  char32_t base = no_base;
  // One code point whose decomposition is itself: it also matches by base.
  bool bare = false;

  static constexpr char32_t invalid_byte_key = 0x110000;
  static constexpr char32_t no_base = 0xFFFFFFFF;
};

// The characters of `text`; with `pattern`, "*" and "?" are wildcards.
std::vector<match_char> split_match_chars(std::string_view text, bool pattern);

// Whether the pattern character `p` (a literal) matches the text character `t`.
bool literal_accepts(const match_char& p, const match_char& t);

// True for a code point that may compose with, or be reordered before, the
// code point before it: a combining mark, or a Hangul medial vowel or final
// consonant. Any other code point starts afresh, so a text can be put in NFC
// piece by piece between such starts.
bool joins_previous(char32_t c);

}  // namespace catlog
