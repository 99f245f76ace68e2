#pragma once
// The wildcard matcher's definition, written as plainly as possible, for tests
// and fuzz targets to hold the fast matcher against: a "*" first takes
// nothing, then one more character at a time. The memo only spares the caller
// the exponential time; it does not change what the recursion computes.

#include <cstdint>
#include <string_view>
#include <vector>

namespace catlog {

class reference_matcher {
 public:
  reference_matcher(std::string_view pat, std::string_view str)
      : pat_(pat), str_(str), memo_((pat.size() + 1) * (str.size() + 1), -1) {}

  bool match() { return match(0, 0); }

 private:
  static char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

  bool match(size_t p, size_t s) {
    int8_t& known = memo_[p * (str_.size() + 1) + s];
    if (known < 0) known = compute(p, s);
    return known;
  }

  bool compute(size_t p, size_t s) {
    const bool str_end = s == str_.size();
    if (p == pat_.size()) return str_end;
    if (pat_[p] == '*') return match(p + 1, s) || (!str_end && match(p, s + 1));
    if (str_end) return false;
    if (pat_[p] == '?') return match(p + 1, s + 1);
    return up(pat_[p]) == up(str_[s]) && match(p + 1, s + 1);
  }

  std::string_view pat_;
  std::string_view str_;
  std::vector<int8_t> memo_;
};

inline bool reference_match(std::string_view pat, std::string_view str) {
  return reference_matcher(pat, str).match();
}

}  // namespace catlog
