#pragma once
// The characters of a search pattern, numbered, and the characters of a text
// named by the pattern characters they match (text/match_chars.h says when
// one character matches another).
//
// A text is read as segments: a code point and the code points that join it
// (text/match_chars.h, joins_previous). Nothing composes across segments, so
// each is put in NFC on its own; most are one code point, whose pattern
// characters are looked up once and then kept.
//
// For the byte matcher a text can also be coded as one byte per character:
// an ASCII character as itself, a character that matches a pattern character
// as that character's code, any other as 0xFF. The pattern coded the same way
// (coded_pattern) then gives over the coded text what it gives by characters
// over the text, as long as no character matches two pattern characters
// (which needs "e" and "é" both in the pattern).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/match_chars.h"

namespace catlog {

// The pattern characters one text character matches, as literal numbers
// (0: none): by its key, and by its base letter.
struct char_ids {
  uint32_t full = 0;
  uint32_t base = 0;
};

class pattern_chars {
 public:
  explicit pattern_chars(std::string_view pattern);

  // The pattern: "*" and "?" as kind, a literal by its number (1, 2, ...).
  struct unit {
    match_kind kind;
    uint32_t id;
  };
  const std::vector<unit>& units() const { return units_; }

  // The characters of `text`, named. Keeps what it learns of code points
  // between calls: one object must not be used by two threads at once.
  void split(std::string_view text, std::vector<char_ids>& out) const;

  // The pattern as bytes, or false when it has no such form: more literals
  // than byte codes, or a literal that would read as "*" or "?".
  bool coded_pattern(std::string& out) const;
  // `text` as bytes, or false when a character of it matches two literals.
  bool encode(std::string_view text, std::string& out) const;

 private:
  uint32_t literal_id(const std::u32string& key) const;
  char_ids ids_of(const match_char& c) const;
  char_ids ids_of_code_point(char32_t c) const;
  // joins_previous, looked up once for each code point of the first 65,536.
  bool joins(char32_t c) const;
  // The end of the segment that begins at `at`, a valid code point.
  size_t segment_end(std::string_view text, size_t at, size_t first_size) const;
  // The characters of `segment` to `add`; false when `add` stopped it.
  template <typename Add>
  bool split_segment(std::string_view segment, Add add) const;
  // Walks `text` as characters: runs of ASCII characters that take no marks
  // go to `ascii` as they stand, every other character to `add` by its
  // literal numbers. `add` returns false to stop the walk, and so does walk.
  template <typename Ascii, typename Add>
  bool walk(std::string_view text, Ascii ascii, Add add) const;
  bool code_of(char_ids ids, unsigned char& code) const;

  std::vector<unit> units_;
  std::unordered_map<std::u32string, uint32_t> key_ids_;
  std::unordered_map<char32_t, uint32_t> bare_ids_;
  std::vector<unsigned char> codes_;  // by literal number
  bool codable_ = true;
  char_ids byte_ids_[256];  // an ASCII character, or an invalid byte
  // What is known of code points: a table for the first 65,536 (where nearly
  // every name's letters lie), made when first needed, and a map for the
  // rest; and of segments of more than one code point, such as letters with
  // decomposed accents.
  mutable std::vector<char_ids> plane0_ids_;
  mutable std::vector<uint8_t> plane0_joins_;
  mutable std::unordered_map<char32_t, char_ids> code_point_ids_;
  mutable std::unordered_map<std::string, std::vector<char_ids>> segment_ids_;
};

}  // namespace catlog
