#pragma once
// Wildcard matching by characters (text/match_chars.h): "*" any run of
// characters, "?" any one character (a letter with its marks is one), any
// other character as match_chars.h says. The results are those of the plain
// recursive definition, in time linear in the text: the text is first cut
// into characters, each named by the pattern characters it matches, and then
// each piece between stars is found by a bit-parallel (shift-and) scan at its
// first place after the piece before, which leaves the most room for the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/pattern_chars.h"

namespace catlog {

class char_wildcard {
 public:
  // Keeps `chars`, which must outlive it.
  explicit char_wildcard(const pattern_chars& chars);

  // Not for two threads at once (see pattern_chars).
  bool matches(std::string_view text) const;

 private:
  struct element {
    bool any = false;  // "?"
    uint32_t id = 0;
  };
  // A run of pattern characters between stars.
  struct piece {
    std::vector<element> elements;
    std::vector<uint32_t> ids;  // the literals in it, sorted
    size_t words = 0;           // 64-bit words of its scan state
    std::vector<uint64_t> any;  // the bits of its "?"
    // The bits of each row (no literal, then each literal in ids), as words
    // that hold any: row r is row_bits[row_begin[r], row_begin[r + 1]).
    std::vector<uint32_t> row_begin;
    std::vector<std::pair<uint32_t, uint64_t>> row_bits;
    std::vector<uint64_t> single;  // one word: the whole mask of each row
  };

  static piece make_piece(const std::vector<element>& elements);
  static size_t row_of(const piece& p, uint32_t id);
  static bool accepts(const element& e, char_ids c) {
    return e.any || e.id == c.full || (c.base != 0 && e.id == c.base);
  }
  static bool fits(const piece& p, const char_ids* chars);
  static size_t find(const piece& p, const char_ids* chars, size_t from, size_t stop);

  const pattern_chars& pattern_;
  bool has_star_ = false;
  size_t min_chars_ = 0;
  piece head_;
  piece tail_;
  std::vector<piece> middle_;
  mutable std::vector<char_ids> chars_;
};

}  // namespace catlog
