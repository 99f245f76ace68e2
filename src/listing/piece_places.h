#pragma once
// Where a short piece of a wildcard pattern lies in a text, worked out 64
// places at a time with vector compares, for a matcher that takes many copies
// of one piece one after the other ("*  *  *  *...") and would otherwise
// search for each copy in turn.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace catlog {

// A literal byte of a piece at its offset; a byte b holds it when
// (b | fold) == lower. fold is 0x20 for an ASCII letter, which then matches
// in either case, and 0 for every other byte, which matches only itself.
struct piece_byte {
  size_t offset;
  unsigned char lower;
  unsigned char fold;
};

// The places of a piece of `size` characters in [from, limit): the positions
// p with p + size <= limit where every literal byte of the piece holds. Its
// other characters ("?") accept any byte. Reads no byte outside
// [from, limit). The piece is at most 16 characters long. Places are worked out a word at a time as
// they are asked for, and a question about a place before an earlier one costs a new word: callers
// move forward.
class piece_places {
 public:
  piece_places(const piece_byte* bytes, size_t count, size_t size, const char* from,
               const char* limit);

  // The first place at or after `at` (not before `from`), or nullptr.
  const char* next_place(const char* at);
  // The first position at or after `at` (a place) that is no place; after
  // the last place when every place from `at` on is one.
  const char* next_gap(const char* at);

 private:
  // Bit i: from + 64 w + i is a place.
  uint64_t word(size_t w);
  uint64_t compute_word(const char* base, size_t places) const;

  const piece_byte* bytes_;
  size_t count_;
  size_t size_;
  const char* from_;
  const char* limit_;
  size_t places_;  // how many positions from `from` on could be places
  size_t cached_ = SIZE_MAX;
  uint64_t cached_word_ = 0;
  static constexpr uint64_t all_places = ~uint64_t{0};
};

inline uint64_t piece_places::word(size_t w) {
  if (w != cached_) {
    cached_ = w;
    cached_word_ = compute_word(from_ + 64 * w, std::min<size_t>(64, places_ - 64 * w));
  }
  return cached_word_;
}

inline const char* piece_places::next_place(const char* at) {
  size_t i = static_cast<size_t>(at - from_);
  if (i >= places_) return nullptr;
  size_t w = i / 64;
  uint64_t bits = word(w) & (all_places << (i % 64));
  while (bits == 0) {
    if (64 * ++w >= places_) return nullptr;
    bits = word(w);
  }
  return from_ + 64 * w + __builtin_ctzll(bits);
}

inline const char* piece_places::next_gap(const char* at) {
  size_t i = static_cast<size_t>(at - from_);
  if (i >= places_) return from_ + places_;
  size_t w = i / 64;
  // Past the last place every bit is clear, so the last word always ends
  // the search.
  uint64_t gaps = ~word(w) & (all_places << (i % 64));
  while (gaps == 0) {
    if (64 * ++w >= places_) return from_ + places_;
    gaps = ~word(w);
  }
  return from_ + std::min(64 * w + __builtin_ctzll(gaps), places_);
}

// The first position p in [from, limit - length] where `length` bytes in a
// row each hold the byte (as for piece_byte), or nullptr. It looks at the
// last byte a run at p would need first, so a miss there passes over
// `length` positions at once; no byte is looked at more than twice.
const char* find_byte_run(const char* from, const char* limit, size_t length, piece_byte byte);

}  // namespace catlog
