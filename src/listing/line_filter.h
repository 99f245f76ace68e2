#pragma once
// What a list line must hold for a search pattern to have a chance of
// matching it, so that a search can pass over most lines without cutting
// them out or matching them.
//
// The rule rests on how characters match (wildcard.h): in a line of ASCII
// bytes every character is one byte, a pattern character whose folded form
// is an ASCII character matches only that byte in either letter case, and any
// other pattern character matches no ASCII character at all. So a line of
// printable ASCII can match only if it holds, as bytes and without regard to
// ASCII letter case, each run of such pattern characters that no wildcard
// interrupts; the filter asks for one of those runs, the needle. A line with
// a byte beyond ASCII, where "e" may match "é" and "k" the Kelvin sign, must
// hold what non_ascii_rule.h asks for instead; one with a control character
// is always one to look at.
//
// The needle never holds CR or LF: in the list file a line end is CR LF,
// which the line reader reads as LF, so a needle across it would be missed.

#include <cstddef>
#include <string>
#include <string_view>

#include "listing/non_ascii_rule.h"

namespace catlog {

class line_filter {
 public:
  explicit line_filter(std::string_view pattern);

  enum class rule {
    every_line,      // the pattern names no character a byte could stand for, or its
                     //   best needle is only blanks, which nearly every line holds
    non_ascii_only,  // a character no ASCII one matches: ASCII lines never match
    needle,          // printable ASCII lines must hold needle()
  };
  rule kind() const { return kind_; }
  // Lower case; empty unless kind() is needle.
  const std::string& needle() const { return needle_; }

  // The first place in [from, end) where a line worth a look shows: the start
  // of the needle, or a byte that is not printable ASCII (a byte of 128 or
  // more, or below 32 but for LF and for CR just before LF). `end` when there
  // is none. Bytes up to `end` + padding may be read (and are ignored).
  // Not for every_line.
  const char* next_event(const char* from, const char* end) const;

  // The first byte in [from, end) that is not printable ASCII, as
  // next_event takes them, or `end`; it reads as far past `end`.
  static const char* next_odd_byte(const char* from, const char* end);

  // Whether the line [from, end), which holds a byte beyond ASCII, may
  // match; it reads as far past `end` as next_event.
  bool admits_non_ascii(const char* from, const char* end) const {
    return non_ascii_.admits(from, end);
  }

  // How many bytes past the end of the text next_event may read.
  static constexpr size_t padding = 64;
  // The longest needle: a longer run is cut to it.
  static constexpr size_t max_needle = 32;

 private:
  bool needle_at(const char* at) const;

  rule kind_ = rule::every_line;
  non_ascii_rule non_ascii_;
  std::string needle_;
  // The two needle bytes looked for first, as offsets into it, and the bit
  // that makes a letter lower case (0 for other bytes).
  size_t probe_offset_[2] = {0, 0};
  unsigned char probe_[2] = {0, 0};
  unsigned char probe_case_[2] = {0, 0};
};

}  // namespace catlog
