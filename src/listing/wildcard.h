#pragma once
// Wildcard matching of a whole text, ignoring the case of ASCII letters.
//
// - "*" matches any run of characters, the empty run included;
// - "?" matches exactly one character, whatever it is (a line end included);
// - any other character matches itself, ASCII letters compared after both are
//   converted to upper case; bytes of 128 and more only match themselves;
// - no escapes and no classes: "[" and "\" are ordinary characters;
// - anchored at both ends: the pattern must cover the whole text.
//
// Time is at most proportional to pattern length times text length.

#include <string_view>

namespace catlog {

enum Boolean_T { Error_ = -1, Success_ = 0, False_ = 0, True_ = 1 };

Boolean_T patimat(std::string_view pat, std::string_view str);

// The guarded entry: Error_ when either text is missing (null), else patimat.
Boolean_T xstrincmp(const char* pat, const char* str);

}  // namespace catlog
