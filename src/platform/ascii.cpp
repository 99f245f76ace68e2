#include "platform/ascii.h"

#include <cstring>

namespace catlog {

void ascii_lower_in_place(char* text) {
  for (; *text; ++text) *text = ascii_lower(*text);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

size_t find_ignoring_case(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return std::string_view::npos;
  if (needle.empty()) return 0;
  const size_t last = text.size() - needle.size();
  const char first = needle.front();
  // A first byte that is no letter has one form: jump to its places.
  const bool jump = ascii_lower(first) == ascii_upper(first);
  for (size_t i = 0; i <= last; ++i) {
    if (jump) {
      const void* at = std::memchr(text.data() + i, first, last - i + 1);
      if (!at) return std::string_view::npos;
      i = static_cast<size_t>(static_cast<const char*>(at) - text.data());
    }
    if (equal_ignoring_case(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

}  // namespace catlog
