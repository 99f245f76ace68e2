/*
 * Matches a text against a pattern of character units cut at its stars: the run before the first
 * star must fit at the text's start, the run after the last star at its end, and each run between
 * is found left to right, at its first match after the one before. The text is split into
 * characters that each carry a full and a base id. A piece matches a character when either id
 * fits. Each piece keeps its literal ids sorted, with bit rows per id, for a shift-and scan.
 */
#include "listing/char_wildcard.h"

#include <algorithm>

namespace catlog {

namespace {

constexpr uint64_t one = 1;

}  // namespace

char_wildcard::char_wildcard(const pattern_chars& chars) : pattern_(chars) {
  // Starts with one run, so a pattern that begins with a star gets an empty head that fits
  // anywhere.
  std::vector<std::vector<element>> runs(1);
  for (const pattern_chars::unit& u : chars.units()) {
    if (u.kind == match_kind::any_run) {
      has_star_ = true;
      runs.emplace_back();
      continue;
    }
    ++min_chars_;
    runs.back().push_back({u.kind == match_kind::any_char, u.id});
  }
  head_ = make_piece(runs.front());
  if (has_star_) {
    tail_ = make_piece(runs.back());
    // Runs between two stars in a row are empty and are dropped, as they match anything.
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
      if (!runs[i].empty()) middle_.push_back(make_piece(runs[i]));
    }
  }
}

char_wildcard::piece char_wildcard::make_piece(const std::vector<element>& elements) {
  piece p;
  p.elements = elements;
  for (const element& e : elements) {
    if (!e.any) p.ids.push_back(e.id);
  }
  std::sort(p.ids.begin(), p.ids.end());
  p.ids.erase(std::unique(p.ids.begin(), p.ids.end()), p.ids.end());
  // One 64-bit word per 64 elements: 65 elements take two.
  p.words = (elements.size() + 63) / 64;
  p.any.assign(p.words, 0);
  // Bits by row (no literal, then each literal of ids) and word.
  std::vector<std::vector<std::pair<uint32_t, uint64_t>>> rows(p.ids.size() + 1);
  for (size_t j = 0; j < elements.size(); ++j) {
    const uint64_t bit = one << (j % 64);
    const uint32_t word = static_cast<uint32_t>(j / 64);
    if (elements[j].any) {
      p.any[word] |= bit;
      continue;
    }
    // Row 0 takes ids that are not among the literals. For ids {5, 9}, id 9 goes to row 2.
    auto& row = rows[row_of(p, elements[j].id)];
    if (row.empty() || row.back().first != word) row.push_back({word, 0});
    row.back().second |= bit;
  }
  for (const auto& row : rows) {
    p.row_begin.push_back(static_cast<uint32_t>(p.row_bits.size()));
    p.row_bits.insert(p.row_bits.end(), row.begin(), row.end());
  }
  // A closing entry, so row r's bits lie in [row_begin[r], row_begin[r + 1]).
  p.row_begin.push_back(static_cast<uint32_t>(p.row_bits.size()));
  if (p.words == 1) {
    for (size_t r = 0; r < rows.size(); ++r) {
      // For [9, ?, 5] with ids {5, 9}, any is 0b010, so single[2] is 0b011 and single[0] is 0b010.
      p.single.push_back(p.any[0] | (rows[r].empty() ? 0 : rows[r][0].second));
    }
  }
  return p;
}

size_t char_wildcard::row_of(const piece& p, uint32_t id) {
  if (id == 0) return 0;
  const auto at = std::lower_bound(p.ids.begin(), p.ids.end(), id);
  // Any id that is absent maps to row 0, which accepts only the "?" elements.
  return at != p.ids.end() && *at == id ? 1 + (at - p.ids.begin()) : 0;
}

bool char_wildcard::fits(const piece& p, const char_ids* chars) {
  for (size_t j = 0; j < p.elements.size(); ++j) {
    if (!accepts(p.elements[j], chars[j])) return false;
  }
  return true;
}

// The end of the first match of `p` in [from, stop), or 0 when there is none
// (a match has at least one character, so it never ends at 0).
size_t char_wildcard::find(const piece& p, const char_ids* chars, size_t from, size_t stop) {
  const size_t size = p.elements.size();
  const size_t words = p.words;
  const uint64_t hit = one << ((size - 1) % 64);
  if (words == 1) {
    uint64_t state = 0;
    for (size_t i = from; i < stop; ++i) {
      // A character is accepted by a position when its full id or its base id fits there.
      const uint64_t mask = p.single[row_of(p, chars[i].full)] | p.single[row_of(p, chars[i].base)];
      state = ((state << 1) | 1) & mask;
      if (state & hit) return i + 1;
    }
    return 0;
  }
  // A long piece keeps, for each of its literals, only the words where it
  // stands: a pattern of many different characters stays small.
  std::vector<uint64_t> state(words, 0);
  std::vector<uint64_t> shifted(words, 0);
  auto add_row = [&](size_t row) {
    for (uint32_t k = p.row_begin[row]; k < p.row_begin[row + 1]; ++k) {
      const auto [word, bits] = p.row_bits[k];
      state[word] |= shifted[word] & bits;
    }
  };
  for (size_t i = from; i < stop; ++i) {
    // The carry of 1 starts a fresh partial match at each character.
    uint64_t carry = 1;
    for (size_t w = 0; w < words; ++w) {
      shifted[w] = (state[w] << 1) | carry;
      carry = state[w] >> 63;
      state[w] = shifted[w] & p.any[w];
    }
    const size_t full = row_of(p, chars[i].full);
    const size_t base = row_of(p, chars[i].base);
    add_row(full);
    // A full id that equals its base is added once.
    if (base != full) add_row(base);
    if (state[words - 1] & hit) return i + 1;
  }
  return 0;
}

bool char_wildcard::matches(std::string_view text) const {
  // A character takes at least one byte.
  if (text.size() < min_chars_) return false;
  pattern_.split(text, chars_);
  const size_t count = chars_.size();
  // Splitting can yield fewer characters than bytes, so the count is checked again.
  if (count < min_chars_) return false;
  const char_ids* chars = chars_.data();
  if (!has_star_) return count == head_.elements.size() && fits(head_, chars);
  const size_t head = head_.elements.size();
  const size_t stop = count - tail_.elements.size();
  if (!fits(head_, chars) || !fits(tail_, chars + stop)) return false;
  size_t pos = head;
  for (const piece& p : middle_) {
    // A piece longer than the room left before the tail cannot fit, so the search stops here.
    if (stop - pos < p.elements.size()) return false;
    pos = find(p, chars, pos, stop);
    if (pos == 0) return false;
  }
  return true;
}

}  // namespace catlog
