#pragma once
// ASCII letter case, the only case the tool knows: A to Z and a to z change,
// every other byte (bytes of 128 and more included) stays as it is.

#include <array>
#include <cstddef>
#include <string_view>

namespace catlog {

constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

namespace detail {
template <char (*convert)(char)>
constexpr std::array<unsigned char, 256> make_case_table() {
  std::array<unsigned char, 256> table{};
  for (size_t c = 0; c < table.size(); ++c)
    table[c] = static_cast<unsigned char>(convert(static_cast<char>(c)));
  return table;
}
}  // namespace detail

// The same conversions as tables indexed by the unsigned byte, for loops
// where a branch per byte costs more than a load.
inline constexpr std::array<unsigned char, 256> ascii_lower_table =
    detail::make_case_table<ascii_lower>();
inline constexpr std::array<unsigned char, 256> ascii_upper_table =
    detail::make_case_table<ascii_upper>();

// The position of the first byte of 128 or more in `text`, or its size when
// every byte is ASCII. A word at a time: list lines are tested by the million.
size_t first_non_ascii(std::string_view text);

// Lower-cases the ASCII letters of a NUL-terminated text in place.
void ascii_lower_in_place(char* text);

// True when the two texts are equal without regard to ASCII letter case.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The position of the first occurrence of `needle` in `text` without regard
// to ASCII letter case, or std::string_view::npos. An empty needle is found
// at 0.
size_t find_ignoring_case(std::string_view text, std::string_view needle);

}  // namespace catlog
