/*
 * Numbers the literal characters of a search pattern, then names each character of a text by the
 * literals it matches, both by its full key and by its bare base letter. The constructor turns the
 * pattern into units, gives each distinct key a number from 1 and a one-byte code, and fills ids
 * for all 256 single bytes. walk drives both split and encode: plain ASCII runs pass as they
 * stand, while invalid bytes and segments go through lookups cached in mutable tables, so a const
 * object is still written to. coded_pattern and encode together give the byte form, and refuse it
 * when one code cannot stand for a literal or a character.
 */
#include "listing/pattern_chars.h"

#include "platform/ascii.h"
#include "text/unicode.h"

namespace catlog {

namespace {

bool is_ascii_byte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Codes of literals that are not ASCII characters: 0x80 up; 0xFF stays for
// characters that match no literal.
constexpr unsigned first_code = 0x80;
constexpr unsigned char no_literal = 0xFF;

constexpr char32_t plane0_size = 0x10000;
// A literal number no pattern reaches: not yet looked up.
constexpr uint32_t unknown = 0xFFFFFFFF;
constexpr uint8_t join_unknown = 0;
constexpr uint8_t join_no = 1;
constexpr uint8_t join_yes = 2;

}  // namespace

pattern_chars::pattern_chars(std::string_view pattern) {
  // Index 0 is the literal number for "no literal", so codes_[0] gives 0xFF.
  codes_.push_back(no_literal);
  unsigned next_code = first_code;
  for (const match_char& c : split_match_chars(pattern, true)) {
    if (c.kind != match_kind::literal) {
      units_.push_back({c.kind, 0});
      continue;
    }
    // A repeated key keeps the number it got first. Numbers start at 1 because 0 means none.
    auto [at, added] = key_ids_.emplace(c.key, static_cast<uint32_t>(key_ids_.size() + 1));
    if (added) {
      // An ASCII key stands for itself: ASCII texts then need no coding.
      if (c.key.size() == 1 && c.key[0] < 0x80) {
        codes_.push_back(static_cast<unsigned char>(c.key[0]));
        // An ASCII '*' or '?' literal would read as a wildcard in the coded pattern.
        if (c.key[0] == '*' || c.key[0] == '?') codable_ = false;
      } else if (next_code < no_literal) {
        // Non-ASCII literals take 0x80 to 0xFE, which is 127 codes. One more makes the pattern
        // uncodable.
        codes_.push_back(static_cast<unsigned char>(next_code++));
      } else {
        codes_.push_back(no_literal);
        codable_ = false;
      }
    }
    // A bare literal is keyed by its code point so that ids_of can find it through a text
    // character's base.
    if (c.bare) bare_ids_.emplace(c.key[0], at->second);
    units_.push_back({match_kind::literal, at->second});
  }
  for (int b = 0; b < 256; ++b) {
    // A byte below 0x80 is looked up by its simple fold. A higher byte, taken alone, can only be
    // an invalid byte, and is looked up by invalid_byte_key plus the byte.
    const char32_t key = b < 0x80 ? simple_fold(static_cast<char32_t>(b))
                                  : match_char::invalid_byte_key + static_cast<char32_t>(b);
    byte_ids_[b].full = literal_id(std::u32string(1, key));
  }
}

uint32_t pattern_chars::literal_id(const std::u32string& key) const {
  const auto at = key_ids_.find(key);
  return at == key_ids_.end() ? 0 : at->second;
}

char_ids pattern_chars::ids_of(const match_char& c) const {
  char_ids ids;
  ids.full = literal_id(c.key);
  // base is set only when the character has a base and the pattern holds that base as a bare
  // literal.
  if (c.base != match_char::no_base) {
    const auto at = bare_ids_.find(c.base);
    if (at != bare_ids_.end()) ids.base = at->second;
  }
  return ids;
}

char_ids pattern_chars::ids_of_code_point(char32_t c) const {
  const bool plane0 = c < plane0_size;
  // Entries hold `unknown` until first computed, so a full id equal to it means not yet looked up.
  if (plane0 && !plane0_ids_.empty() && plane0_ids_[c].full != unknown) return plane0_ids_[c];
  if (!plane0) {
    const auto known = code_point_ids_.find(c);
    if (known != code_point_ids_.end()) return known->second;
  }
  std::string utf8;
  append_utf8(utf8, c);
  // One code point in NFC is one character: a base and the marks it may
  // decompose to.
  const char_ids ids = ids_of(split_match_chars(utf8, false).front());
  if (plane0) {
    // The 65,536-entry table is made on the first plane-0 miss.
    if (plane0_ids_.empty()) plane0_ids_.assign(plane0_size, char_ids{unknown, 0});
    plane0_ids_[c] = ids;
  } else {
    code_point_ids_.emplace(c, ids);
  }
  return ids;
}

bool pattern_chars::joins(char32_t c) const {
  // Code points past plane 0 are asked each time and not kept.
  if (c >= plane0_size) return joins_previous(c);
  if (plane0_joins_.empty()) plane0_joins_.assign(plane0_size, join_unknown);
  uint8_t& known = plane0_joins_[c];
  if (known == join_unknown) known = joins_previous(c) ? join_yes : join_no;
  return known == join_yes;
}

size_t pattern_chars::segment_end(std::string_view text, size_t at, size_t first_size) const {
  size_t end = at + first_size;
  // The segment stops at an ASCII byte, an invalid sequence, or a code point that does not join.
  while (end < text.size() && !is_ascii_byte(text[end])) {
    const text_char next = decode_char(text.substr(end));
    if (!next.valid || !joins(next.code)) break;
    end += next.size;
  }
  return end;
}

template <typename Add>
bool pattern_chars::split_segment(std::string_view segment, Add add) const {
  const text_char first = decode_char(segment);
  // A one-code-point segment uses the per-code-point cache. Longer segments are cached under their
  // bytes.
  if (first.size == segment.size()) return add(ids_of_code_point(first.code));
  auto known = segment_ids_.find(std::string(segment));
  if (known == segment_ids_.end()) {
    std::vector<char_ids> ids;
    for (const match_char& c : split_match_chars(segment, false)) ids.push_back(ids_of(c));
    known = segment_ids_.emplace(std::string(segment), std::move(ids)).first;
  }
  for (const char_ids& ids : known->second) {
    if (!add(ids)) return false;
  }
  return true;
}

template <typename Ascii, typename Add>
bool pattern_chars::walk(std::string_view text, Ascii ascii, Add add) const {
  const size_t n = text.size();
  size_t at = 0;
  while (at < n) {
    const size_t high = at + first_non_ascii(text.substr(at));
    if (high == n) {
      ascii(text.substr(at));
      return true;
    }
    // The last ASCII byte before any other may take marks: it goes with what
    // follows.
    const size_t run_end = high > at ? high - 1 : at;
    if (run_end > at) ascii(text.substr(at, run_end - at));
    at = run_end;
    const unsigned char b = static_cast<unsigned char>(text[at]);
    const text_char first = decode_char(text.substr(at));
    if (!first.valid) {
      // An invalid byte uses its precomputed ids and moves on by one byte.
      if (!add(byte_ids_[b])) return false;
      ++at;
      continue;
    }
    const size_t end = segment_end(text, at, first.size);
    // An ASCII byte that took no mark goes back to `ascii` as a one-byte run.
    if (b < 0x80 && end == at + 1) {
      ascii(text.substr(at, 1));
    } else if (!split_segment(text.substr(at, end - at), add)) {
      return false;
    }
    at = end;
  }
  return true;
}

void pattern_chars::split(std::string_view text, std::vector<char_ids>& out) const {
  out.clear();
  walk(
      text,
      [&](std::string_view run) {
        // Each ASCII byte is named through the table filled in the constructor.
        for (char c : run) out.push_back(byte_ids_[static_cast<unsigned char>(c)]);
      },
      [&](char_ids ids) {
        out.push_back(ids);
        return true;
      });
}

bool pattern_chars::coded_pattern(std::string& out) const {
  if (!codable_) return false;
  out.clear();
  for (const unit& u : units_) {
    if (u.kind == match_kind::any_run) {
      out += '*';
    } else if (u.kind == match_kind::any_char) {
      out += '?';
    } else {
      out += static_cast<char>(codes_[u.id]);
    }
  }
  return true;
}

bool pattern_chars::code_of(char_ids ids, unsigned char& code) const {
  // If full and base name two different literals (the pattern holds both "é" and a bare "e"), no
  // single byte can stand for the character.
  if (ids.full != 0 && ids.base != 0 && ids.full != ids.base) return false;
  // The full id wins over the base id. When both are 0, codes_[0] gives 0xFF.
  code = codes_[ids.full != 0 ? ids.full : ids.base];
  return true;
}

bool pattern_chars::encode(std::string_view text, std::string& out) const {
  out.clear();
  // ASCII runs are copied as they stand, just as the constructor codes an ASCII literal as itself.
  return walk(
      text, [&](std::string_view run) { out.append(run); },
      [&](char_ids ids) {
        unsigned char code = 0;
        if (!code_of(ids, code)) return false;
        out += static_cast<char>(code);
        return true;
      });
}

}  // namespace catlog
