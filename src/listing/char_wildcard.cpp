#include "listing/char_wildcard.h"

#include <algorithm>

namespace catlog {

namespace {

constexpr uint64_t one = 1;

}  // namespace

char_wildcard::char_wildcard(const pattern_chars& chars) : pattern_(chars) {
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
  p.words = (elements.size() + 63) / 64;
  p.masks.assign((p.ids.size() + 1) * p.words, 0);
  for (size_t j = 0; j < elements.size(); ++j) {
    const uint64_t bit = one << (j % 64);
    const size_t word = j / 64;
    if (elements[j].any) {
      for (size_t row = 0; row <= p.ids.size(); ++row) p.masks[row * p.words + word] |= bit;
    } else {
      const size_t row =
          1 + (std::lower_bound(p.ids.begin(), p.ids.end(), elements[j].id) - p.ids.begin());
      p.masks[row * p.words + word] |= bit;
    }
  }
  return p;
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
  auto row_of = [&p](uint32_t id) -> size_t {
    if (id == 0) return 0;
    const auto at = std::lower_bound(p.ids.begin(), p.ids.end(), id);
    return at != p.ids.end() && *at == id ? 1 + (at - p.ids.begin()) : 0;
  };
  if (words == 1) {
    uint64_t state = 0;
    for (size_t i = from; i < stop; ++i) {
      const uint64_t mask = p.masks[row_of(chars[i].full)] | p.masks[row_of(chars[i].base)];
      state = ((state << 1) | 1) & mask;
      if (state & hit) return i + 1;
    }
    return 0;
  }
  std::vector<uint64_t> state(words, 0);
  for (size_t i = from; i < stop; ++i) {
    const uint64_t* full = &p.masks[row_of(chars[i].full) * words];
    const uint64_t* base = &p.masks[row_of(chars[i].base) * words];
    uint64_t carry = 1;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t before = state[w];
      state[w] = ((before << 1) | carry) & (full[w] | base[w]);
      carry = before >> 63;
    }
    if (state[words - 1] & hit) return i + 1;
  }
  return 0;
}

bool char_wildcard::matches(std::string_view text) const {
  // A character takes at least one byte.
  if (text.size() < min_chars_) return false;
  pattern_.split(text, chars_);
  const size_t count = chars_.size();
  if (count < min_chars_) return false;
  const char_ids* chars = chars_.data();
  if (!has_star_) return count == head_.elements.size() && fits(head_, chars);
  const size_t head = head_.elements.size();
  const size_t stop = count - tail_.elements.size();
  if (!fits(head_, chars) || !fits(tail_, chars + stop)) return false;
  size_t pos = head;
  for (const piece& p : middle_) {
    if (stop - pos < p.elements.size()) return false;
    pos = find(p, chars, pos, stop);
    if (pos == 0) return false;
  }
  return true;
}

}  // namespace catlog
