#include "listing/wildcard.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/ascii.h"
#include "platform/dos_pattern.h"

namespace catlog {

namespace {

inline unsigned char upper(char c) { return ascii_upper_table[static_cast<unsigned char>(c)]; }

// Bytes roughly from the most to the least frequent in list lines: the blank
// and the letters and digits that every entry line holds in its size and
// " bytes #SongHarbor", then the rest of song names. Any byte not named here
// counts as rarer than all of them.
constexpr std::string_view common_first = " ESTARONBHYG0123456789#ILDCUMFPW.-VK_()',&JXQZ";

size_t commonness(char folded) {
  size_t at = common_first.find(folded);
  return at == std::string_view::npos ? 0 : common_first.size() - at;
}

constexpr size_t near_span = 16;

const char* find_byte(const char* from, const char* to, char c) {
  return static_cast<const char*>(std::memchr(from, c, to - from));
}

}  // namespace

Boolean_T patimat(std::string_view pat, std::string_view str) {
  return match_ignoring_case(pat, str) ? True_ : False_;
}

Boolean_T xstrincmp(const char* pat, const char* str) {
  if (pat == nullptr || str == nullptr) return Error_;
  return patimat(pat, str);
}

wildcard::wildcard(std::string_view pattern) : pattern_(pattern) {
  for (char& c : pattern_) c = static_cast<char>(upper(c));

  auto make_piece = [this](size_t begin, size_t size) {
    piece p;
    p.begin = begin;
    p.size = size;
    size_t best = 0;
    for (size_t i = 0; i < size; ++i) {
      char c = pattern_[begin + i];
      if (c == '?') continue;
      size_t score = commonness(c);
      if (!p.has_anchor || score < best) {
        p.has_anchor = true;
        p.anchor_offset = i;
        p.anchor_upper = c;
        p.anchor_lower = ascii_lower(c);
        best = score;
      }
    }
    return p;
  };

  const size_t first_star = pattern_.find('*');
  if (first_star == std::string::npos) {
    head_ = make_piece(0, pattern_.size());
    min_length_ = pattern_.size();
    return;
  }
  has_star_ = true;
  const size_t last_star = pattern_.rfind('*');
  head_ = make_piece(0, first_star);
  tail_ = make_piece(last_star + 1, pattern_.size() - last_star - 1);
  min_length_ = head_.size + tail_.size;
  for (size_t start = first_star + 1; start <= last_star;) {
    size_t star = pattern_.find('*', start);
    if (star > start) {
      middle_.push_back(make_piece(start, star - start));
      min_length_ += star - start;
    }
    start = star + 1;
  }
  // Mark each run of short pieces, a letter and nothing but "?" after it, with
  // the letters it needs and the characters each "?" tail takes.
  auto is_short = [this](const piece& p) {
    if (p.size == 0 || pattern_[p.begin] == '?') return false;
    for (size_t k = 1; k < p.size; ++k) {
      if (pattern_[p.begin + k] != '?') return false;
    }
    return true;
  };
  for (size_t i = 0; i < middle_.size();) {
    size_t j = i;
    while (j < middle_.size() && is_short(middle_[j])) ++j;
    if (j - i >= min_letters_run) {
      middle_[i].letters_at = letters_.size();
      middle_[i].letters_run = j - i;
      for (size_t k = i; k < j; ++k) {
        letters_.push_back(pattern_[middle_[k].begin]);
        tails_.push_back(middle_[k].size - 1);
      }
    }
    i = j > i ? j : i + 1;
  }
}

bool wildcard::piece_at(const piece& p, const char* text) const {
  const char* pat = pattern_.data() + p.begin;
  for (size_t i = 0; i < p.size; ++i) {
    if (pat[i] != '?' && static_cast<unsigned char>(pat[i]) != upper(text[i])) return false;
  }
  return true;
}

const char* wildcard::find_piece(const piece& p, const char* from, const char* to) const {
  if (static_cast<size_t>(to - from) < p.size) return nullptr;
  if (!p.has_anchor) return from;
  // Candidate starts run from `from` to `to - size`; look for the anchor byte
  // at its offset from each, in either letter case.
  const char* begin = from + p.anchor_offset;
  const char* end = to - p.size + p.anchor_offset + 1;
  const bool two_cases = p.anchor_lower != p.anchor_upper;
  const char* lo = find_byte(begin, end, p.anchor_lower);
  const char* up = two_cases ? find_byte(begin, end, p.anchor_upper) : nullptr;
  while (lo || up) {
    const char* at = (!up || (lo && lo < up)) ? lo : up;
    if (piece_at(p, at - p.anchor_offset)) return at - p.anchor_offset;
    if (at == lo) {
      lo = find_byte(at + 1, end, p.anchor_lower);
    } else {
      up = find_byte(at + 1, end, p.anchor_upper);
    }
  }
  return nullptr;
}

bool wildcard::matches(std::string_view text) const {
  if (text.size() < min_length_) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!has_star_) return text.size() == head_.size && piece_at(head_, begin);
  // The length test above keeps the first and last pieces from overlapping.
  if (!piece_at(tail_, end - tail_.size) || !piece_at(head_, begin)) return false;
  const char* pos = begin + head_.size;
  const char* stop = end - tail_.size;
  // Taking each piece at its first place leaves the most room for the rest, so
  // no other place needs to be tried.
  for (size_t i = 0; i < middle_.size(); ++i) {
    const piece& p = middle_[i];
    if (p.letters_run >= min_letters_run) {
      // "*a*b?*c*...": one pass over the text that takes each next letter as
      // it comes, and the "?" after it, costs the same whatever the number of
      // stars.
      size_t k = p.letters_at;
      const size_t k_end = k + p.letters_run;
      while (k < k_end && pos < stop) {
        if (upper(*pos) != static_cast<unsigned char>(letters_[k])) {
          ++pos;
          continue;
        }
        // A later place for this piece would not fit either.
        if (static_cast<size_t>(stop - pos) < 1 + tails_[k]) return false;
        pos += 1 + tails_[k];
        ++k;
      }
      if (k < k_end) return false;
      i += p.letters_run - 1;
      continue;
    }
    if (static_cast<size_t>(stop - pos) < p.size) return false;
    if (!p.has_anchor) {
      pos += p.size;  // all "?": it fits right here
      continue;
    }
    // With many stars the next piece tends to lie just ahead of the one
    // before, where a plain look, without any call, costs less than starting
    // memchr twice. The first piece has no such reason to be near.
    const char* last = stop - p.size;  // the last place the piece can start
    const size_t near = i == 0 ? 0 : near_span;
    const char* near_end = pos + std::min<size_t>(last - pos + 1, near);
    const unsigned char anchor = static_cast<unsigned char>(p.anchor_upper);
    const char* at = pos;
    while (at < near_end &&
           (upper(at[p.anchor_offset]) != anchor || (p.size > 1 && !piece_at(p, at)))) {
      ++at;
    }
    if (at == near_end) {
      at = find_piece(p, near_end, stop);
      if (!at) return false;
    }
    pos = at + p.size;
  }
  return true;
}

}  // namespace catlog
