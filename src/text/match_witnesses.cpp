#include "text/match_witnesses.h"

#include <algorithm>

#include "text/unicode.h"

namespace catlog {

namespace {

// Sorted, without repeats.
using code_set = std::vector<char32_t>;

void make_set(code_set& s) {
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
}

bool holds(const code_set& s, char32_t c) { return std::binary_search(s.begin(), s.end(), c); }

// The decompositions of every code point whose simple folding is `key`.
std::vector<code_point_nfd> case_forms(char32_t key) {
  std::vector<code_point_nfd> out;
  if (simple_fold(key) == key) out.push_back(decompose_code_point(key));
  for (const mapped_code_point& m : mapped_code_points()) {
    if (m.code != key && m.folded == key) out.push_back(m.nfd);
  }
  return out;
}

// The raw code points that bring one of `witnesses` into a matched character:
// those whose decomposition holds one and lies within `allowed` (or, with
// `marks_too`, is otherwise made of marks). A witness decomposes to itself.
code_set raw_witnesses(const code_set& witnesses, const code_set& allowed, bool marks_too) {
  code_set out = witnesses;
  for (const mapped_code_point& m : mapped_code_points()) {
    const char32_t* const begin = m.nfd.code;
    const char32_t* const end = begin + m.nfd.size;
    if (std::none_of(begin, end, [&](char32_t u) { return holds(witnesses, u); })) continue;
    if (std::all_of(begin, end,
                    [&](char32_t u) { return holds(allowed, u) || (marks_too && is_mark(u)); })) {
      out.push_back(m.code);
    }
  }
  make_set(out);
  return out;
}

bool has_ascii(const code_set& s) { return !s.empty() && s.front() < 0x80; }

// Fewer lines hold a set without ASCII members; then the smaller one.
bool better(const code_set& a, const code_set& b) {
  if (has_ascii(a) != has_ascii(b)) return !has_ascii(a);
  return a.size() < b.size();
}

}  // namespace

std::optional<std::vector<char32_t>> witness_code_points(const match_char& literal) {
  if (literal.kind != match_kind::literal || literal.key.empty()) return std::nullopt;
  std::vector<std::vector<code_point_nfd>> forms;
  code_set allowed;
  for (const char32_t k : literal.key) {
    if (k >= match_char::invalid_byte_key) return std::nullopt;
    forms.push_back(case_forms(k));
    // A key no code point folds to: leave such a literal alone.
    if (forms.back().empty()) return std::nullopt;
    for (const code_point_nfd& f : forms.back())
      allowed.insert(allowed.end(), f.code, f.code + f.size);
  }
  make_set(allowed);
  if (literal.bare) {
    // Also any character that decomposes to one of these and marks.
    code_set firsts;
    for (const code_point_nfd& f : forms[0]) firsts.push_back(f.code[0]);
    make_set(firsts);
    return raw_witnesses(firsts, allowed, true);
  }
  // A matched character is exactly one case form per key code point, so the
  // witness may be any code point of their decompositions: the first or the
  // last of each, whichever leaves the fewest.
  std::optional<code_set> best;
  for (const std::vector<code_point_nfd>& at : forms) {
    for (const bool last : {false, true}) {
      code_set witnesses;
      for (const code_point_nfd& f : at) witnesses.push_back(f.code[last ? f.size - 1 : 0]);
      make_set(witnesses);
      code_set raw = raw_witnesses(witnesses, allowed, false);
      if (!best || better(raw, *best)) best = std::move(raw);
    }
  }
  return best;
}

}  // namespace catlog
