/*
 * Turns UTF-8 text into characters, case mappings, terminal columns and normal forms, with every
 * answer taken from utf8proc's tables or from ASCII rules. decode_char is the one decoder:
 * lower_case and fit_columns step through text with it, one character or invalid byte at a time.
 * simple_fold falls back on simple_lower where utf8proc's folding is longer than one code point.
 * mapped_code_points builds on simple_fold and decompose_code_point; it fills a shared static list
 * once, on its first call, and every later call returns that same list.
 */
#include "text/unicode.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/ascii.h"

namespace catlog {

namespace {

constexpr char32_t capital_i_with_dot = 0x130;
constexpr char32_t hangul_first = 0xAC00;
constexpr char32_t hangul_count = 11172;

const utf8proc_uint8_t* bytes(std::string_view text) {
  return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

// The buffer starts at bytes plus four; when utf8proc_decompose reports that it needs more, the
// loop resizes to that count and tries again, and the second call then fits. A negative result
// means invalid UTF-8, which gives an empty text. Composing then runs in place over the decomposed
// code points.
std::u32string normalized(std::string_view text, utf8proc_option_t options) {
  std::u32string out(text.size() + 4, U'\0');
  for (;;) {
    const utf8proc_ssize_t n =
        utf8proc_decompose(bytes(text), static_cast<utf8proc_ssize_t>(text.size()),
                           reinterpret_cast<utf8proc_int32_t*>(out.data()),
                           static_cast<utf8proc_ssize_t>(out.size()), options);
    if (n < 0) return {};
    if (static_cast<size_t>(n) <= out.size()) {
      out.resize(static_cast<size_t>(n));
      break;
    }
    out.resize(static_cast<size_t>(n));
  }
  if (options & UTF8PROC_COMPOSE) {
    const utf8proc_ssize_t n =
        utf8proc_normalize_utf32(reinterpret_cast<utf8proc_int32_t*>(out.data()),
                                 static_cast<utf8proc_ssize_t>(out.size()), options);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

text_char decode_char(std::string_view text) {
  // Names are decoded by the million, so this is written out rather than
  // asked of utf8proc; it takes exactly what utf8proc_iterate takes.
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return {first, 1, true};
  const text_char invalid{first, 1, false};
  const auto continues = [&](size_t i, unsigned char low, unsigned char high) {
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  // C0 and C1 would only start overlong forms, so two-byte leads begin at C2. For example, C3 A9
  // gives 0x03 << 6 | 0x29 = U+00E9.
  if (first >= 0xc2 && first <= 0xdf) {
    if (!continues(1, 0x80, 0xbf)) return invalid;
    return {static_cast<char32_t>((first & 0x1f) << 6 | (byte(1) & 0x3f)), 2, true};
  }
  if (first >= 0xe0 && first <= 0xef) {
    // No overlong forms below U+0800 and no surrogates.
    const unsigned char low = first == 0xe0 ? 0xa0 : 0x80;
    const unsigned char high = first == 0xed ? 0x9f : 0xbf;
    // A sequence cut short fails here because continues checks the length, so only the lead byte
    // is taken and the bytes after it are decoded on their own.
    if (!continues(1, low, high) || !continues(2, 0x80, 0xbf)) return invalid;
    return {static_cast<char32_t>((first & 0x0f) << 12 | (byte(1) & 0x3f) << 6 | (byte(2) & 0x3f)),
            3, true};
  }
  if (first >= 0xf0 && first <= 0xf4) {
    // From U+10000 to U+10FFFF.
    const unsigned char low = first == 0xf0 ? 0x90 : 0x80;
    const unsigned char high = first == 0xf4 ? 0x8f : 0xbf;
    if (!continues(1, low, high) || !continues(2, 0x80, 0xbf) || !continues(3, 0x80, 0xbf)) {
      return invalid;
    }
    return {static_cast<char32_t>((first & 0x07) << 18 | (byte(1) & 0x3f) << 12 |
                                  (byte(2) & 0x3f) << 6 | (byte(3) & 0x3f)),
            4, true};
  }
  // Lone continuation bytes, C0, C1 and F5 to FF all end here as one invalid byte.
  return invalid;
}

void append_utf8(std::string& out, char32_t c) {
  utf8proc_uint8_t encoded[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), encoded);
  out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

bool is_ascii(std::string_view text) { return first_non_ascii(text) == text.size(); }

char32_t simple_lower(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
  // Checked before utf8proc, which would map it to a code point, so that it stays as it is.
  if (c == capital_i_with_dot) return c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

char32_t simple_fold(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
  utf8proc_int32_t folded[4];
  int boundclass = 0;
  // With CASEFOLD alone, a result of one code point is the simple folding (Σ to σ); ß folds to two
  // code points and so goes to simple_lower, which keeps ß.
  const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), folded, 4,
                                                     UTF8PROC_CASEFOLD, &boundclass);
  if (n == 1) return static_cast<char32_t>(folded[0]);
  // utf8proc keeps the full folding where it differs from the simple one (ß
  // to ss). The simple folding of those is the lower-case mapping (ẞ to ß), or
  // the character itself where it has none that is one code point.
  return simple_lower(c);
}

bool is_mark(char32_t c) {
  if (c < 0x80) return false;
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
         category == UTF8PROC_CATEGORY_ME;
}

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const text_char c = decode_char(text);
    // An invalid byte is copied as it stands; its size is 1, so the next byte is decoded afresh.
    if (!c.valid || c.code < 0x80) {
      out += c.valid ? ascii_lower(text[0]) : text[0];
    } else {
      append_utf8(out, simple_lower(c.code));
    }
    text.remove_prefix(c.size);
  }
  return out;
}

int char_columns(const text_char& c) {
  if (!c.valid || c.code < 0x80) return 1;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c.code));
}

size_t text_columns(std::string_view text) {
  size_t columns = 0;
  fit_columns(text, SIZE_MAX, columns);
  return columns;
}

// With "abcdefgh" + U+0301 + "i" and 8 columns, the nine bytes checked hold the mark's lead byte,
// so the slow loop runs and keeps the mark: 10 bytes, 8 columns. With SIZE_MAX columns the whole
// text is checked.
size_t fit_columns(std::string_view text, size_t columns, size_t& used) {
  // An ASCII start takes a column a byte; the byte after it must be ASCII
  // too, or it might begin a mark that belongs to the last character kept.
  if (is_ascii(text.substr(0, columns < text.size() ? columns + 1 : text.size()))) {
    used = std::min(text.size(), columns);
    return used;
  }
  size_t at = 0;
  used = 0;
  while (at < text.size()) {
    const text_char c = decode_char(text.substr(at));
    const size_t width = static_cast<size_t>(char_columns(c));
    // A zero-width mark still fits after the limit is reached, so it stays with its letter; a wide
    // character that would pass the limit is left out ("abcdefg東" in 8 gives 7).
    if (used + width > columns) break;
    used += width;
    at += c.size;
  }
  return at;
}

std::u32string to_nfc(std::string_view text) { return normalized(text, UTF8PROC_COMPOSE); }

std::u32string to_nfd(std::string_view text) { return normalized(text, UTF8PROC_DECOMPOSE); }

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

code_point_nfd decompose_code_point(char32_t c) {
  code_point_nfd out{};
  utf8proc_int32_t code[max_decomposition];
  int boundclass = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(c), code, max_decomposition, UTF8PROC_DECOMPOSE, &boundclass);
  // A failure or a decomposition that would not fit in the buffer gives the code point itself with
  // size 1.
  if (n < 1 || static_cast<size_t>(n) > max_decomposition) {
    out.code[0] = c;
    out.size = 1;
    return out;
  }
  for (utf8proc_ssize_t i = 0; i < n; ++i) out.code[i] = static_cast<char32_t>(code[i]);
  out.size = static_cast<uint8_t>(n);
  return out;
}

const std::vector<mapped_code_point>& mapped_code_points() {
  // Built on the first call over every code point below mapped_limit; C++ initializes a local
  // static once, even when threads call this at the same time.
  static const std::vector<mapped_code_point> mapped = [] {
    std::vector<mapped_code_point> out;
    for (char32_t c = 0; c < mapped_limit; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      // The tables say cheaply which code points might have a folding or a
      // decomposition; Hangul syllables decompose by arithmetic instead.
      const bool hangul = c >= hangul_first && c < hangul_first + hangul_count;
      const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
      // A code point with neither sequence index has no folding or decomposition in the tables.
      // ASCII skips this test because its folding comes from ascii_lower, and Hangul because its
      // decomposition is computed.
      if (c >= 0x80 && !hangul && p->casefold_seqindex == UINT16_MAX &&
          p->decomp_seqindex == UINT16_MAX) {
        continue;
      }
      const mapped_code_point m{c, simple_fold(c), decompose_code_point(c)};
      // Only real changes are kept: U+00E9 decomposes to e and U+0301 and stays, while e folds and
      // decomposes to itself and is dropped.
      if (m.folded != c || m.nfd.size > 1 || m.nfd.code[0] != c) out.push_back(m);
    }
    return out;
  }();
  return mapped;
}

const char* unicode_version() { return utf8proc_unicode_version(); }

}  // namespace catlog
