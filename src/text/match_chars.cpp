/*
 * Splits text into match_char units and compares them. split_match_chars emits each wildcard and
 * invalid byte as a unit of its own and hands each maximal valid UTF-8 run to add_valid_run, which
 * composes it to NFC and attaches marks to the code point before them. describe gives each unit
 * the folded key, bareness and folded base that literal_accepts compares.
 */
#include "text/match_chars.h"

#include "text/unicode.h"

namespace catlog {

namespace {

bool is_wildcard(char c) { return c == '*' || c == '?'; }

// Fills in the key, base and bareness of a character whose NFC code points
// are `code`.
void describe(match_char& c, const std::u32string& code) {
  c.key.clear();
  for (char32_t u : code) c.key += simple_fold(u);
  const std::u32string decomposed = to_nfd(to_utf8(code));
  // "e" is one code point with a one-code-point NFD, so it is bare; "é" is one code point but
  // decomposes to two, so it is not.
  c.bare = code.size() == 1 && decomposed.size() == 1;
  if (decomposed.size() < 2 || is_mark(decomposed[0])) return;
  for (size_t i = 1; i < decomposed.size(); ++i) {
    if (!is_mark(decomposed[i])) return;
  }
  c.base = simple_fold(decomposed[0]);
}

void add_valid_run(std::vector<match_char>& out, std::string_view run) {
  const std::u32string composed = to_nfc(run);
  std::u32string code;
  auto flush = [&] {
    if (code.empty()) return;
    match_char c;
    describe(c, code);
    out.push_back(std::move(c));
    code.clear();
  };
  for (char32_t u : composed) {
    if (!is_mark(u)) flush();
    code += u;
  }
  flush();
}

}  // namespace

std::vector<match_char> split_match_chars(std::string_view text, bool pattern) {
  std::vector<match_char> out;
  size_t at = 0;
  while (at < text.size()) {
    if (pattern && is_wildcard(text[at])) {
      match_char c;
      c.kind = text[at] == '*' ? match_kind::any_run : match_kind::any_char;
      out.push_back(c);
      ++at;
      continue;
    }
    const text_char first = decode_char(text.substr(at));
    if (!first.valid) {
      match_char c;
      // Invalid byte keys lie above every code point, so they never equal a folded character.
      c.key = std::u32string(1, match_char::invalid_byte_key + first.code);
      out.push_back(c);
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !(pattern && is_wildcard(text[end]))) {
      const text_char next = decode_char(text.substr(end));
      if (!next.valid) break;
      end += next.size;
    }
    add_valid_run(out, text.substr(at, end - at));
    at = end;
  }
  return out;
}

bool literal_accepts(const match_char& p, const match_char& t) {
  if (p.key == t.key) return true;
  // Pattern "e" is bare with key {e}, and text "É" has base e, so they match; pattern "é" is not
  // bare and matches by key alone.
  return p.bare && t.base != match_char::no_base && t.base == p.key[0];
}

bool joins_previous(char32_t c) {
  // Hangul jamo from the medial vowels on: a leading consonant composes with
  // a vowel, and the syllable with a final consonant.
  return is_mark(c) || (c >= 0x1160 && c <= 0x11FF);
}

}  // namespace catlog
