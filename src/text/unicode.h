#pragma once
// Text as the hosts hand it to us: UTF-8 where it is valid, bytes where it is
// not. A character is one code point of a valid UTF-8 sequence (no overlong
// forms, no encoded surrogates, nothing above U+10FFFF); each byte of an
// invalid sequence is a character of its own and is kept as it is.
//
// Every mapping here comes from utf8proc's tables, one Unicode version on
// every host, and never from the host's locale: lists written on Linux and on
// Windows must be byte for byte the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace catlog {

// The most code points one code point decomposes to (U+1F82 to four).
inline constexpr size_t max_decomposition = 4;
// Above every code point that folds to another or decomposes.
inline constexpr char32_t mapped_limit = 0x30000;

// One character of a text.
struct text_char {
  char32_t code;  // the code point, or the byte when !valid
  uint8_t size;   // bytes it takes in the text, 1 to 4
  bool valid;
};

// The character at the start of `text`, which must not be empty.
text_char decode_char(std::string_view text);

// Appends the UTF-8 form of the code point `c`.
void append_utf8(std::string& out, char32_t c);

// True when every byte of `text` is below 128.
bool is_ascii(std::string_view text);

// The Unicode simple lower-case mapping: one code point to one. A character
// whose full mapping is not one code point (U+0130, capital I with dot above,
// which lowers to i and a combining dot) stays as it is.
char32_t simple_lower(char32_t c);

// The Unicode simple case folding (CaseFolding.txt, status C and S): the
// code point that stands for every case form of `c`.
char32_t simple_fold(char32_t c);

// True for a combining mark (general category Mn, Mc or Me).
bool is_mark(char32_t c);

// `text` with each valid character replaced by its simple lower-case mapping;
// invalid bytes are kept. ASCII letters change as ascii_lower changes them.
std::string lower_case(std::string_view text);

// Columns a character takes where a terminal shows it: 2 for a wide or
// full-width character (East Asian Width W or F), 0 for a combining mark or
// another zero-width character, else 1. Every ASCII byte and every invalid
// byte takes 1.
int char_columns(const text_char& c);

// The columns of a whole text.
size_t text_columns(std::string_view text);

// The length in bytes of the longest start of `text` that takes at most
// `columns` columns and does not end inside a character; its columns go to
// `used`.
size_t fit_columns(std::string_view text, size_t columns, size_t& used);

// The code points of valid UTF-8 text in canonical composed form (NFC) or
// canonical decomposed form (NFD). Empty when `text` is not valid UTF-8.
std::u32string to_nfc(std::string_view text);
std::u32string to_nfd(std::string_view text);

// The UTF-8 text of the code points `text`, which must be valid ones (as
// to_nfc and to_nfd give them).
std::string to_utf8(std::u32string_view text);

// The full canonical decomposition of one code point: the code points of its
// NFD, in order, or the code point itself when it has none.
struct code_point_nfd {
  char32_t code[max_decomposition];
  uint8_t size;
};
code_point_nfd decompose_code_point(char32_t c);

// Every code point that simple_fold changes or that has a canonical
// decomposition, in ascending order, with both. All of them lie below
// mapped_limit, so that finding them takes a pass over that range alone.
struct mapped_code_point {
  char32_t code;
  char32_t folded;
  code_point_nfd nfd;
};
const std::vector<mapped_code_point>& mapped_code_points();

// The Unicode version of the tables, such as "15.0.0".
const char* unicode_version();

}  // namespace catlog
