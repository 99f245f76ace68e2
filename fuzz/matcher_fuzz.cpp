// The wildcard matcher against its plain recursive definitions: by characters
// for every input, and by bytes for ASCII ones; the pattern also as three
// copies between stars. The first two bytes give the
// pattern's length; the pattern and then the text follow. Inputs need not be
// UTF-8: invalid sequences are characters byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "listing/char_wildcard.h"
#include "listing/pattern_chars.h"
#include "listing/wildcard.h"
#include "testing/wildcard_reference.h"
#include "text/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t pattern_size = (data[0] | data[1] << 8) % (rest.size() + 1);
  const std::string_view pat = rest.substr(0, pattern_size);
  const std::string_view str = rest.substr(pattern_size);

  const bool expected = catlog::reference_char_match(pat, str);
  if (catlog::is_ascii(pat) && catlog::is_ascii(str) &&
      catlog::reference_match(pat, str) != expected) {
    std::abort();
  }
  if (catlog::wildcard(pat).matches(str) != expected) std::abort();
  if (catlog::patimat(pat, str) != (expected ? catlog::True_ : catlog::False_)) std::abort();
  const catlog::pattern_chars chars(pat);
  if (catlog::char_wildcard(chars).matches(str) != expected) std::abort();
  // Copies of one piece after stars are matched apart from other pieces.
  std::string copies;
  for (int i = 0; i < 3; ++i) (copies += '*') += pat;
  copies += '*';
  if (catlog::wildcard(copies).matches(str) != catlog::reference_char_match(copies, str)) {
    std::abort();
  }
  return 0;
}
