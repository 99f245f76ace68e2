#include "platform/ascii.h"

#include <cstdint>
#include <cstring>

namespace catlog {

size_t first_non_ascii(std::string_view text) {
  // Sixty-four bytes a step in vector registers where the compiler has them
  // (GCC and Clang lower these to plain words where it has not), then words,
  // then the bytes of the word that holds one.
  typedef unsigned char bytes16 __attribute__((vector_size(16)));
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  for (; end - p >= 64; p += 64) {
    bytes16 v[4];
    std::memcpy(v, p, sizeof v);
    const bytes16 any = (v[0] | v[1] | v[2] | v[3]) >> 7;
    uint64_t halves[2];
    std::memcpy(halves, &any, sizeof halves);
    if (halves[0] | halves[1]) break;
  }
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080u) break;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return static_cast<size_t>(p - begin);
  }
  return text.size();
}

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
