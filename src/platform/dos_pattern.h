#pragma once
// The rules a directory search applies to names, shared by every file system
// so that they cannot drift apart.
//
// Name patterns (find-first's last component), rule by rule:
// - "?" matches exactly one byte; "*" matches any run of bytes, empty
//   included; every other byte matches itself without regard to ASCII letter
//   case ("MP3" matches "mp3", "Mp3", ...). Bytes above 127 match only
//   themselves.
// - A pattern that ends in ".*" also matches a name without any dot when the
//   part before ".*" matches it: "*.*" matches every name, "MP3*.*" matches
//   "mp3song" as well as "MP3.TXT", "A.*" matches "A" and "a.b".
// - Any other pattern must match the whole name: "*.mp3" does not match
//   "a.mp3.bak"; the empty pattern matches nothing.

#include <cstdint>
#include <string_view>

#include "platform/ascii.h"  // equal_ignoring_case, for the file systems

namespace catlog {

// True when `pattern` covers the whole of `text` with the first rule above
// alone: "*" any run, "?" any one byte, other bytes equal without regard to
// ASCII letter case. At most pattern length times text length steps.
bool match_ignoring_case(std::string_view pattern, std::string_view text);

// True when `name` matches the find-first `pattern` (rules above).
bool dos_pattern_match(std::string_view pattern, std::string_view name);

// A search text cut into the DOS directory prefix (kept with its final
// separator, or a bare "X:", or empty for the working directory) and the
// name pattern after it.
struct search_parts {
  std::string_view prefix;
  std::string_view pattern;
};
search_parts split_search_text(std::string_view search_text);

// False for a name a DOS directory cannot hold: one with a byte below 32 or
// a backslash. Searches never report such names.
bool is_reportable_name(std::string_view name);

// True when a search with `mask` returns an entry with `attrib`: the hidden,
// system and directory bits must be in the mask; read-only and archive do
// not filter.
inline bool mask_admits(uint8_t attrib, uint8_t mask) {
  constexpr uint8_t filtering = 0x02 | 0x04 | 0x10;
  return (attrib & filtering & ~mask) == 0;
}

}  // namespace catlog
