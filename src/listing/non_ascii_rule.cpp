#include "listing/non_ascii_rule.h"

#include <algorithm>
#include <optional>
#include <string>

#include "listing/list_bytes.h"
#include "platform/ascii.h"
#include "text/match_chars.h"
#include "text/match_witnesses.h"
#include "text/unicode.h"

#if defined(__SSE2__)
#include "listing/vector_ops.h"
#endif

namespace catlog {

namespace {

// The block scan compares each block with this many first bytes at most. A
// set of witnesses that begins with more makes no rule; none does in Unicode
// 15, where a literal's chosen set begins with 8 at most.
constexpr size_t max_scanned_bytes = 8;

// How many lines hold one of `witnesses`, roughly, as an order: a set
// without ASCII first, then by the commonness of its most common ASCII byte,
// then by its number of first bytes. None when every entry line holds one.
std::optional<size_t> rarity_cost(const std::vector<char32_t>& witnesses) {
  size_t common = 0;
  for (const char32_t c : witnesses) {
    if (c >= 0x80) break;
    const char upper = ascii_upper(static_cast<char>(c));
    if (in_every_list_entry(upper)) return std::nullopt;
    common = std::max(common, 1 + list_byte_commonness(upper));
  }
  std::string first_bytes;
  for (const char32_t c : witnesses) {
    std::string utf8;
    append_utf8(utf8, c);
    if (first_bytes.find(utf8[0]) == std::string::npos) first_bytes += utf8[0];
  }
  return common * 1000 + first_bytes.size();
}

bool is_line_end(const match_char& c) { return c.key == U"\n" || c.key == U"\r"; }

}  // namespace

non_ascii_rule::non_ascii_rule(std::string_view pattern) {
  std::optional<size_t> best_cost;
  std::u32string tried;
  for (const match_char& c : split_match_chars(pattern, true)) {
    if (c.kind != match_kind::literal || is_line_end(c)) continue;
    if (c.key.size() == 1 && tried.find(c.key[0]) != std::u32string::npos) continue;
    if (c.key.size() == 1) tried += c.key[0];
    std::optional<std::vector<char32_t>> witnesses = witness_code_points(c);
    if (!witnesses) continue;
    const std::optional<size_t> cost = rarity_cost(*witnesses);
    if (!cost || (best_cost && *cost >= *best_cost)) continue;
    best_cost = cost;
    witnesses_ = std::move(*witnesses);
  }
  for (const char32_t c : witnesses_) {
    std::string utf8;
    append_utf8(utf8, c);
    const unsigned char first = static_cast<unsigned char>(utf8[0]);
    if (is_first_byte_[first]) continue;
    is_first_byte_[first] = true;
    first_bytes_.push_back(first);
  }
  if (first_bytes_.size() > max_scanned_bytes) *this = non_ascii_rule();
}

bool non_ascii_rule::admits(const char* from, const char* end) const {
  return !active() || scan_bytes(from, end);
}

bool non_ascii_rule::witness_at(const char* at, const char* end) const {
  if (static_cast<unsigned char>(*at) < 0x80) return true;
  const text_char c = decode_char(std::string_view(at, static_cast<size_t>(end - at)));
  return c.valid && std::binary_search(witnesses_.begin(), witnesses_.end(), c.code);
}

#if defined(__SSE2__)

bool non_ascii_rule::scan_bytes(const char* from, const char* end) const {
  // Unused places repeat the first byte: the compare is the same for all.
  sse2::vec wanted[max_scanned_bytes];
  for (size_t i = 0; i < max_scanned_bytes; ++i) {
    wanted[i] = sse2::set(static_cast<char>(first_bytes_[i < first_bytes_.size() ? i : 0]));
  }
  for (const char* p = from; p < end; p += sse2::width) {
    const sse2::vec v = sse2::load(p);
    sse2::vec hits = sse2::equal(v, wanted[0]);
    for (size_t i = 1; i < max_scanned_bytes; ++i)
      hits = sse2::or_(hits, sse2::equal(v, wanted[i]));
    for (uint32_t bits = sse2::mask(hits); bits != 0; bits &= bits - 1) {
      const char* const at = p + __builtin_ctz(bits);
      if (at >= end) return false;
      if (witness_at(at, end)) return true;
    }
  }
  return false;
}

#else

bool non_ascii_rule::scan_bytes(const char* from, const char* end) const {
  for (const char* at = from; at < end; ++at) {
    if (is_first_byte_[static_cast<unsigned char>(*at)] && witness_at(at, end)) return true;
  }
  return false;
}

#endif

}  // namespace catlog
