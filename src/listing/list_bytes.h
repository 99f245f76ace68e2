#pragma once
// How common each byte is in the lines of a list file, for a search that
// looks for the rarest byte of what it needs first.

#include <cstddef>
#include <string_view>

namespace catlog {

// Bytes roughly from the most to the least frequent in list lines: the blank
// and the letters and digits that every entry line holds in its size and
// " bytes #SongHarbor", then the rest of song names. Any byte not named here
// counts as rarer than all of them.
inline constexpr std::string_view list_bytes_by_frequency =
    " ESTARONBHYG0123456789#ILDCUMFPW.-VK_()',&JXQZ";

// The bytes at the head of that order: every entry line holds them, or as
// good as every one (a size need not hold every digit).
inline constexpr std::string_view list_bytes_in_every_entry = " ESTARONBHYG0123456789#";
static_assert(list_bytes_by_frequency.starts_with(list_bytes_in_every_entry));

inline bool in_every_list_entry(char upper) {
  return list_bytes_in_every_entry.find(upper) != std::string_view::npos;
}

// Larger for a more common byte, 0 for one rarer than every byte named;
// letters in upper case.
inline size_t list_byte_commonness(char upper) {
  const size_t at = list_bytes_by_frequency.find(upper);
  return at == std::string_view::npos ? 0 : list_bytes_by_frequency.size() - at;
}

}  // namespace catlog
