#include "listing/char_wildcard.h"

#include <algorithm>

#include "text/unicode.h"

namespace catlog {

namespace {

constexpr uint64_t one = 1;

bool is_ascii_byte(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

char_wildcard::char_wildcard(std::string_view pattern) {
  const std::vector<match_char> units = split_match_chars(pattern, true);
  std::vector<std::vector<element>> runs(1);
  for (const match_char& u : units) {
    if (u.kind == match_kind::any_run) {
      has_star_ = true;
      runs.emplace_back();
      continue;
    }
    ++min_chars_;
    element e;
    if (u.kind == match_kind::any_char) {
      e.any = true;
    } else {
      auto [at, added] = key_ids_.emplace(u.key, static_cast<uint32_t>(key_ids_.size() + 1));
      e.id = at->second;
      if (u.bare) bare_ids_.emplace(u.key[0], e.id);
    }
    runs.back().push_back(e);
  }
  head_ = make_piece(runs.front());
  if (has_star_) {
    tail_ = make_piece(runs.back());
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
      if (!runs[i].empty()) middle_.push_back(make_piece(runs[i]));
    }
  }
  for (int b = 0; b < 256; ++b) {
    const char32_t key = b < 0x80 ? simple_fold(static_cast<char32_t>(b))
                                  : match_char::invalid_byte_key + static_cast<char32_t>(b);
    byte_ids_[b].full = literal_id(std::u32string(1, key));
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

uint32_t char_wildcard::literal_id(const std::u32string& key) const {
  const auto at = key_ids_.find(key);
  return at == key_ids_.end() ? 0 : at->second;
}

char_wildcard::char_ids char_wildcard::ids_of(const match_char& c) const {
  char_ids ids;
  ids.full = literal_id(c.key);
  if (c.base != match_char::no_base) {
    const auto at = bare_ids_.find(c.base);
    if (at != bare_ids_.end()) ids.base = at->second;
  }
  return ids;
}

char_wildcard::char_ids char_wildcard::ids_of_code_point(char32_t c) const {
  const auto known = code_point_ids_.find(c);
  if (known != code_point_ids_.end()) return known->second;
  std::string utf8;
  append_utf8(utf8, c);
  const std::vector<match_char> chars = split_match_chars(utf8, false);
  // One code point in NFC is one character: a base and the marks it may
  // decompose to.
  const char_ids ids = ids_of(chars.front());
  code_point_ids_.emplace(c, ids);
  return ids;
}

// A segment is a code point and the code points that join it; nothing
// composes across segments, so each is put in NFC on its own. Most are one
// code point, whose characters are known after the first time.
void char_wildcard::add_segment(std::string_view segment) const {
  const text_char first = decode_char(segment);
  if (first.size == segment.size()) {
    chars_.push_back(ids_of_code_point(first.code));
    return;
  }
  for (const match_char& c : split_match_chars(segment, false)) chars_.push_back(ids_of(c));
}

void char_wildcard::split(std::string_view text) const {
  chars_.clear();
  const size_t n = text.size();
  size_t at = 0;
  while (at < n) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    // An ASCII character is one character unless marks follow it.
    if (b < 0x80 && (at + 1 == n || is_ascii_byte(text[at + 1]))) {
      chars_.push_back(byte_ids_[b]);
      ++at;
      continue;
    }
    const text_char first = decode_char(text.substr(at));
    if (!first.valid) {
      chars_.push_back(byte_ids_[b]);
      ++at;
      continue;
    }
    size_t end = at + first.size;
    while (end < n && !is_ascii_byte(text[end])) {
      const text_char next = decode_char(text.substr(end));
      if (!next.valid || !joins_previous(next.code)) break;
      end += next.size;
    }
    if (b < 0x80 && end == at + 1) {
      chars_.push_back(byte_ids_[b]);
    } else {
      add_segment(text.substr(at, end - at));
    }
    at = end;
  }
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
  split(text);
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
