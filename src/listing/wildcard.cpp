#include "listing/wildcard.h"

#include <string>
#include <vector>

#include "text/match_chars.h"
#include "text/unicode.h"

namespace catlog {

namespace {

// The pattern as bytes that match the same ASCII texts, or nothing when no
// ASCII text can match; `representable` is false when a literal would read
// as a wildcard.
std::string ascii_form(std::string_view pattern, bool& possible, bool& representable) {
  possible = true;
  representable = true;
  std::string form;
  for (const match_char& c : split_match_chars(pattern, true)) {
    if (c.kind == match_kind::any_run) {
      form += '*';
    } else if (c.kind == match_kind::any_char) {
      form += '?';
    } else if (c.key.size() == 1 && c.key[0] < 0x80) {
      // An ASCII character has no marks and decomposes to nothing else, so
      // only the key can match it.
      const char ascii = static_cast<char>(c.key[0]);
      if (ascii == '*' || ascii == '?') representable = false;
      form += ascii;
    } else {
      possible = false;
    }
  }
  return form;
}

}  // namespace

Boolean_T patimat(std::string_view pat, std::string_view str) {
  return wildcard(pat).matches(str) ? True_ : False_;
}

Boolean_T xstrincmp(const char* pat, const char* str) {
  if (pat == nullptr || str == nullptr) return Error_;
  return patimat(pat, str);
}

wildcard::wildcard(std::string_view pattern) : chars_(pattern) {
  if (is_ascii(pattern)) {
    bytes_ = std::make_unique<byte_wildcard>(pattern);
    bytes_suffice_ = pattern.find('?') == std::string_view::npos;
    return;
  }
  bool possible = false;
  bool representable = false;
  const std::string form = ascii_form(pattern, possible, representable);
  if (!possible) {
    ascii_rule_ = ascii_rule::never;
  } else if (!representable) {
    ascii_rule_ = ascii_rule::characters;
  } else {
    bytes_ = std::make_unique<byte_wildcard>(form);
  }
}

bool wildcard::matches(std::string_view text) const {
  if (bytes_suffice_) {
    // Each ASCII character the byte matcher takes is a whole character, or
    // a base letter with marks that the same pattern letter matches.
    return bytes_->matches(text) || (!is_ascii(text) && chars_.matches(text));
  }
  if (!is_ascii(text)) return chars_.matches(text);
  switch (ascii_rule_) {
    case ascii_rule::bytes:
      return bytes_->matches(text);
    case ascii_rule::never:
      return false;
    case ascii_rule::characters:
      break;
  }
  return chars_.matches(text);
}

}  // namespace catlog
