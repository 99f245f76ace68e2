#pragma once
// The wildcard matcher's definitions, written as plainly as possible, for
// tests and fuzz targets to hold the fast matcher against: a "*" first takes
// nothing, then one more character at a time. The memo only spares the caller
// the exponential time; it does not change what the recursion computes.
//
// reference_match is the definition over bytes with ASCII letter case, which
// ASCII patterns and lines still follow exactly. reference_char_match is the
// definition over characters (text/match_chars.h), which every pattern and
// line follow.

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/match_chars.h"

namespace catlog {

template <typename Unit, typename Accepts>
class recursive_matcher {
 public:
  recursive_matcher(const std::vector<Unit>& pat, const std::vector<Unit>& str, Accepts accepts,
                    Unit star, Unit any)
      : pat_(pat),
        str_(str),
        accepts_(accepts),
        star_(star),
        any_(any),
        memo_((pat.size() + 1) * (str.size() + 1), -1) {}

  bool match() { return match(0, 0); }

 private:
  bool match(size_t p, size_t s) {
    int8_t& known = memo_[p * (str_.size() + 1) + s];
    if (known < 0) known = compute(p, s);
    return known;
  }

  bool compute(size_t p, size_t s) {
    const bool str_end = s == str_.size();
    if (p == pat_.size()) return str_end;
    if (pat_[p] == star_) return match(p + 1, s) || (!str_end && match(p, s + 1));
    if (str_end) return false;
    if (pat_[p] == any_) return match(p + 1, s + 1);
    return accepts_(pat_[p], str_[s]) && match(p + 1, s + 1);
  }

  const std::vector<Unit>& pat_;
  const std::vector<Unit>& str_;
  Accepts accepts_;
  Unit star_;
  Unit any_;
  std::vector<int8_t> memo_;
};

inline bool reference_match(std::string_view pat, std::string_view str) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  const std::vector<char> p(pat.begin(), pat.end());
  const std::vector<char> s(str.begin(), str.end());
  auto accepts = [&](char a, char b) { return up(a) == up(b); };
  return recursive_matcher<char, decltype(accepts)>(p, s, accepts, '*', '?').match();
}

inline bool reference_char_match(std::string_view pat, std::string_view str) {
  // Wildcards are told apart by kind; a line holds literals only.
  std::vector<int> p;
  const std::vector<match_char> pat_chars = split_match_chars(pat, true);
  const std::vector<match_char> str_chars = split_match_chars(str, false);
  for (size_t i = 0; i < pat_chars.size(); ++i) {
    const match_kind kind = pat_chars[i].kind;
    p.push_back(kind == match_kind::any_run ? -1 : kind == match_kind::any_char ? -2 : int(i));
  }
  std::vector<int> s;
  for (size_t i = 0; i < str_chars.size(); ++i) s.push_back(static_cast<int>(i));
  auto accepts = [&](int a, int b) { return literal_accepts(pat_chars[a], str_chars[b]); };
  return recursive_matcher<int, decltype(accepts)>(p, s, accepts, -1, -2).match();
}

}  // namespace catlog
