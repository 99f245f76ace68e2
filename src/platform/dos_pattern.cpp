/*
 * Implements the name rules of a directory search: wildcard matching without regard to ASCII case,
 * the final ".*" rule built on that, the cut between directory prefix and pattern, and the
 * rejection of names holding control bytes or a backslash.
 */
#include "platform/dos_pattern.h"

#include "platform/ascii.h"
#include "platform/dos_path.h"

namespace catlog {

// A later "*" makes every earlier one's choice final, so remembering the last
// "*" is enough and the match takes at most pattern length times name length
// steps.
bool match_ignoring_case(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool dos_pattern_match(std::string_view pattern, std::string_view name) {
  // This guard is needed because match_ignoring_case accepts an empty name for an empty pattern.
  if (pattern.empty()) return false;
  if (match_ignoring_case(pattern, name)) return true;
  // For "A.*" against "a", the first match needs a dot and fails; the name holds none, so "A" is
  // tried and matches.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return match_ignoring_case(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

search_parts split_search_text(std::string_view search_text) {
  size_t cut = 0;
  for (size_t i = search_text.size(); i > 0; --i) {
    if (is_dos_separator(search_text[i - 1])) {
      cut = i;
      break;
    }
  }
  if (cut == 0 && search_text.size() >= 2 && search_text[1] == ':') {
    if (is_ascii_letter(search_text[0])) cut = 2;
  }
  return {search_text.substr(0, cut), search_text.substr(cut)};
}

bool is_reportable_name(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == '\\') return false;
  }
  return true;
}

}  // namespace catlog
