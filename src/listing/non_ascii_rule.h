#pragma once
// What a list line with bytes beyond ASCII must hold for a search pattern to
// have a chance of matching it: one of the witnesses (text/match_witnesses.h)
// of one literal of the pattern, as UTF-8. The literal is the one whose
// witnesses the fewest lines hold: none that is ASCII if it can be, else the
// rarest ASCII letter; a literal whose witnesses include a byte that every
// entry line holds (a blank, a digit, a letter of " bytes #SongHarbor") would
// pass over nothing and makes no rule. Nor does a pattern without a literal,
// or whose literals are all line ends or invalid bytes.
//
// A line is searched for the witnesses' first bytes, a block at a time, and
// a non-ASCII first byte is checked for the whole code point.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace catlog {

class non_ascii_rule {
 public:
  explicit non_ascii_rule(std::string_view pattern);
  non_ascii_rule() = default;  // no rule

  // False when there is no rule: every line is to be looked at.
  bool active() const { return !witnesses_.empty(); }

  // Whether [from, end) holds a witness, or there is no rule. Bytes up to
  // `end` + 16 may be read (and are ignored).
  bool admits(const char* from, const char* end) const;

 private:
  bool witness_at(const char* at, const char* end) const;
  bool scan_bytes(const char* from, const char* end) const;

  std::vector<char32_t> witnesses_;
  // The first bytes of the witnesses' UTF-8, each once.
  std::vector<unsigned char> first_bytes_;
  std::array<bool, 256> is_first_byte_{};
};

}  // namespace catlog
