#pragma once
// 8.3 aliases for a host that stores no short names, so that a run without
// long file names sees the names a DOS directory would hold.
//
// Rules, for the names of one directory ("." and ".." are not given):
// - A name that already fits 8.3 is its own alias, upper-cased: a base of 1
//   to 8 characters, at most one dot, an extension of 1 to 3 characters
//   after it, and only letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
// - Any other name gets a generated alias. Its basis: blanks and leading
//   dots removed; every character outside that set (bytes of 128 and more
//   too) becomes "_"; the base is what stands before the last dot with the
//   other dots removed, the extension what follows it cut to 3, both
//   upper-cased. An empty base becomes "_". The alias is the base cut so that
//   it and "~N" fit 8 characters, "~N", and "." and the extension when there
//   is one: "Come Together.mp3" gives COMETO~1.MP3, and with ten of its kind
//   COMET~10.MP3.
// - N is the smallest number from 1 up that makes the alias unique in the
//   directory without regard to letter case. The names that fit 8.3 are
//   placed first, in byte order (of two that differ only in case, the later
//   one is handled as a name that does not fit), then the others in byte
//   order. A name for which no N up to 9999999 is free gets no alias.

#include <string>
#include <string_view>
#include <vector>

namespace catlog {

// True when `name` fits 8.3 as the first rule says (any letter case).
bool fits_short_name(std::string_view name);

// The aliases of `names`, one per name at the same position; an empty
// string for a name that gets none. The names must be distinct.
std::vector<std::string> short_names(const std::vector<std::string_view>& names);

// True when the value of the environment variable LFN asks for 8.3 names
// only: it begins with "n" or "N". `value` is nullptr when LFN is not set.
bool long_names_disabled(const char* value);

}  // namespace catlog
