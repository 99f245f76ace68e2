/*
 * Prepares the pattern once for two matchers, then sends each ASCII text to the byte matcher
 * unchanged, a codable text coded into the reused buffer coded_, and anything else to the
 * character matcher.
 */
#include "listing/wildcard.h"

#include <string>

#include "text/unicode.h"

namespace catlog {

Boolean_T patimat(std::string_view pat, std::string_view str) {
  return wildcard(pat).matches(str) ? True_ : False_;
}

wildcard::wildcard(std::string_view pattern) : chars_(pattern), by_chars_(chars_) {
  std::string coded;
  // Without a coded form, by_bytes_ stays null and every text takes the character matcher.
  if (!chars_.coded_pattern(coded)) return;
  by_bytes_ = std::make_unique<byte_wildcard>(coded);
  ascii_never_ = !is_ascii(coded);
}

bool wildcard::matches(std::string_view text) const { return matches(text, is_ascii(text)); }

bool wildcard::matches(std::string_view text, bool ascii) const {
  if (!by_bytes_) return by_chars_.matches(text);
  // An ASCII text is its own coded form.
  if (ascii) return !ascii_never_ && by_bytes_->matches(text);
  if (!chars_.encode(text, coded_)) return by_chars_.matches(text);
  return by_bytes_->matches(coded_);
}

}  // namespace catlog
